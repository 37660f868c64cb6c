#include "update_check/update_cache.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/framework/utf8.h"

namespace qb {
namespace {

using Json = nlohmann::json;

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return text;
}

bool write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::optional<UpdateCache> read_update_cache(const std::filesystem::path& path) {
    const auto text = read_whole_file(path);
    if (!text || !fw::is_valid_utf8(*text)) return std::nullopt;
    const Json root = Json::parse(*text, nullptr, false);
    if (!root.is_object()) return std::nullopt;
    const auto checked = root.find("checked");
    if (checked == root.end() || !checked->is_number_unsigned()) return std::nullopt;
    const auto version = root.find("version");
    const auto url = root.find("url");
    if ((version != root.end() && !version->is_string()) || (url != root.end() && !url->is_string()))
        return std::nullopt;
    UpdateCache cache;
    cache.checked = checked->get<std::uint64_t>();
    if (version != root.end() && url != root.end())
        cache.listed = UpdateInfo{version->get<std::string>(), url->get<std::string>()};
    return cache;
}

bool write_update_cache(const std::filesystem::path& path, const UpdateCache& cache) {
    Json root = {{"checked", cache.checked}};
    if (cache.listed) {
        root["version"] = cache.listed->version;
        root["url"] = cache.listed->url;
    }
    std::string text;
    try {
        text = root.dump();
    } catch (const Json::exception&) {
        return false;
    }

    const std::filesystem::path folder = path.parent_path();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // A name of its own per writer, so two hosts checking at the same moment
    // never write into one temporary file.
    std::string name = path.filename().string();
    name.insert(name.begin(), '.');
    name += ".XXXXXX";
    std::string temp = (folder / name).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = write_all(fd, text) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace qb
