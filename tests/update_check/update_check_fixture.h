#pragma once
// A local versions list behind HTTPS and a settings folder of the test's
// own, for checks that must never reach the maker.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/test_certificates.h"
#include "support/test_server.h"
#include "update_check/local_endpoint.h"

namespace qb::test {

inline constexpr const char* VERSIONS_PATH = "/downloads/versions.json";

// Each list is served at an address of its own, and only the requests for
// the list in force count: a check that an earlier case gave up on may have
// sent its request just before, and on a busy machine the server may read it
// only after the next case has begun.
struct LocalVersionsList {
    TempDir dir;
    TestCertificateAuthority ca{dir.path()};
    TestServer server{ca.issue()};
    std::string target = VERSIONS_PATH;
    int served = 0;

    LocalVersionsList() { point_update_check_at(server.base_url() + target, ca.ca_file().string()); }

    void lists(TestAnswer answer) {
        target = std::string(VERSIONS_PATH) + "?list=" + std::to_string(++served);
        server.answer(target, std::move(answer));
        move_update_check_to(server.base_url() + target);
    }
    std::size_t requests() const {
        const std::vector<ReceivedRequest> all = server.requests();
        return static_cast<std::size_t>(
            std::count_if(all.begin(), all.end(), [&](const ReceivedRequest& r) { return r.target == target; }));
    }
};

inline std::optional<std::string> read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_text(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A versions list naming one version and page under "quillbend".
inline std::string versions_list(const std::string& version, const std::string& url) {
    return R"({"other":{"version":"9.9.9"},"quillbend":{"version":")" + version + R"(","url":")" + url + R"("}})";
}

}  // namespace qb::test
