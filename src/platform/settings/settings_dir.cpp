#include "platform/settings/settings_dir.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string_view>
#include <system_error>

namespace qb {
namespace {

std::string_view env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

}  // namespace

std::optional<std::filesystem::path> settings_dir() {
    // A relative home would put the settings wherever the host happens to
    // run; the base-directory convention says to ignore such a value, as if
    // it were not set.
    const std::filesystem::path home(env("HOME"));
#ifdef __APPLE__
    if (!home.is_absolute()) return std::nullopt;
    return home / "Library/Application Support/Tessaloom/Quillbend";
#else
    const std::filesystem::path config_home(env("XDG_CONFIG_HOME"));
    if (config_home.is_absolute()) return config_home / "Tessaloom/Quillbend";
    if (!home.is_absolute()) return std::nullopt;
    return home / ".config/Tessaloom/Quillbend";
#endif
}

bool make_settings_dir(const std::filesystem::path& folder) {
    std::filesystem::path made;
    for (const auto& part : folder) {
        made /= part;
        // An error here (a parent we may not write, one that is there) shows
        // in the check below if it matters.
        ::mkdir(made.c_str(), 0700);
    }
    std::error_code error;
    return std::filesystem::is_directory(folder, error);
}

}  // namespace qb
