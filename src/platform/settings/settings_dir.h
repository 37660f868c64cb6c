#pragma once
#include <filesystem>
#include <optional>

namespace qb {

// The folder where the plug-in keeps what it remembers between runs, by the
// system's convention for per-user settings; none when the environment names
// no home for it. Nothing is created here: writers make it when they write.
std::optional<std::filesystem::path> settings_dir();

}  // namespace qb
