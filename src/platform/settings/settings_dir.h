#pragma once
#include <filesystem>
#include <optional>

namespace qb {

// The folder where the plug-in keeps what it remembers between runs, by the
// system's convention for per-user settings; none when the environment names
// no absolute home for it. Nothing is created here: writers make it when they
// write.
std::optional<std::filesystem::path> settings_dir();

// Makes the folder and each of its missing parents readable by the user alone
// (0700), as the base-directory convention asks; folders already there keep
// their permissions. False when the folder is not there afterwards.
bool make_settings_dir(const std::filesystem::path& folder);

}  // namespace qb
