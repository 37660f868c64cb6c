#include "update_check/update_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/framework/utf8.h"
#include "platform/settings/settings_dir.h"
#include "update_check/shallow_json.h"
#include "update_check/versions_list.h"

namespace qb {
namespace {

using Json = nlohmann::json;

// The cache as it may be: a small regular file. Opened without waiting, so
// a pipe or a device put in its place (by accident or by someone with access
// to the folder) never holds the check's thread or fills its memory; it then
// counts as no cache.
std::optional<std::string> read_small_regular_file(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> text;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
        static_cast<std::uint64_t>(info.st_size) <= MAX_UPDATE_CACHE_BYTES) {
        // One byte more than allowed shows a file that grew since fstat.
        std::string buffer(MAX_UPDATE_CACHE_BYTES + 1, '\0');
        std::size_t done = 0;
        bool failed = false;
        while (done < buffer.size()) {
            const ssize_t n = ::read(fd, buffer.data() + done, buffer.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                failed = n < 0;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        if (!failed && done <= MAX_UPDATE_CACHE_BYTES) {
            buffer.resize(done);
            text = std::move(buffer);
        }
    }
    ::close(fd);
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
    const auto text = read_small_regular_file(path);
    if (!text || !fw::is_valid_utf8(*text)) return std::nullopt;
    const Json root = parse_shallow_json(*text);
    if (!root.is_object()) return std::nullopt;
    const auto checked = root.find("checked");
    if (checked == root.end() || !checked->is_number_unsigned()) return std::nullopt;
    const auto version = root.find("version");
    const auto url = root.find("url");
    if ((version != root.end() && !version->is_string()) || (url != root.end() && !url->is_string()))
        return std::nullopt;
    UpdateCache cache;
    cache.checked = checked->get<std::uint64_t>();
    if (version != root.end() && url != root.end() && is_listable_version(version->get_ref<const std::string&>()))
        cache.listed = UpdateInfo{version->get<std::string>(), download_page(url->get<std::string>())};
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
    make_settings_dir(folder);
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
