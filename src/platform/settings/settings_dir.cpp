#include "platform/settings/settings_dir.h"

#include <cstdlib>
#include <string_view>

namespace qb {
namespace {

std::string_view env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

}  // namespace

std::optional<std::filesystem::path> settings_dir() {
#ifdef __APPLE__
    const std::string_view home = env("HOME");
    if (home.empty()) return std::nullopt;
    return std::filesystem::path(home) / "Library/Application Support/Tessaloom/Quillbend";
#else
    // The base-directory convention says a relative XDG_CONFIG_HOME is invalid
    // and must be ignored, as if it were not set.
    const std::filesystem::path config_home(env("XDG_CONFIG_HOME"));
    if (config_home.is_absolute()) return config_home / "Tessaloom/Quillbend";
    const std::string_view home = env("HOME");
    if (home.empty()) return std::nullopt;
    return std::filesystem::path(home) / ".config/Tessaloom/Quillbend";
#endif
}

}  // namespace qb
