#pragma once
// A local versions list behind HTTPS and a settings folder of the test's
// own, for checks that must never reach the maker.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "support/temp_dir.h"
#include "support/test_certificates.h"
#include "support/test_server.h"
#include "update_check/local_endpoint.h"

namespace qb::test {

inline constexpr const char* VERSIONS_PATH = "/downloads/versions.json";

struct LocalVersionsList {
    TempDir dir;
    TestCertificateAuthority ca{dir.path()};
    TestServer server{ca.issue()};

    LocalVersionsList() { point_update_check_at(server.base_url() + VERSIONS_PATH, ca.ca_file().string()); }

    void lists(TestAnswer answer) { server.answer(VERSIONS_PATH, std::move(answer)); }
    std::size_t requests() const { return server.requests().size(); }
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
