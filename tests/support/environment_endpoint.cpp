// The update check's endpoint in the test copy of the plug-in: read from the
// environment each time the check asks, and without it an address on loopback
// that nothing answers, so a test that forgets to set it never reaches the
// maker.
#include "support/environment_endpoint.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "update_check/update_endpoint.h"

namespace qb {
namespace {

std::string variable_or(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

}  // namespace

UpdateEndpoint update_endpoint() {
    if (const std::string hold = variable_or(testsupport::HOLD_PIPE_VARIABLE, ""); !hold.empty()) {
        // Opening waits for the test to open the pipe for writing, reading
        // for it to close it again.
        const int fd = ::open(hold.c_str(), O_RDONLY | O_CLOEXEC);
        char byte = 0;
        while (fd >= 0 && ::read(fd, &byte, 1) > 0) {
        }
        if (fd >= 0) ::close(fd);
    }
    const long long limit_ms = std::atoll(variable_or(testsupport::TIME_LIMIT_VARIABLE, "120000").c_str());
    return {variable_or(testsupport::VERSIONS_URL_VARIABLE, "https://127.0.0.1:9/downloads/versions.json"),
            variable_or(testsupport::CA_FILE_VARIABLE, "/nonexistent/ca.pem"), std::chrono::milliseconds(limit_ms)};
}

}  // namespace qb
