// The update check's endpoint in the test copy of the plug-in: read from the
// environment each time the check asks, and without it an address on loopback
// that nothing answers, so a test that forgets to set it never reaches the
// maker.
#include "support/environment_endpoint.h"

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
    return {variable_or(testsupport::VERSIONS_URL_VARIABLE, "https://127.0.0.1:9/downloads/versions.json"),
            variable_or(testsupport::CA_FILE_VARIABLE, "/nonexistent/ca.pem")};
}

}  // namespace qb
