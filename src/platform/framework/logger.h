#pragma once
#include <string_view>

namespace qb::fw {

enum class LogLevel { Debug = 0, Info = 1, Warn = 2, Error = 3 };

// The environment variable that names a log file; without it lines go to
// standard error.
inline constexpr const char* LOG_FILE_ENV = "QUILLBEND_LOG";

// Installs the process-wide logger; each call is paired with one
// uninstall_logger. Pairs may nest (a host and a plug-in wrapper can both set
// the library up): the first install opens the log file and the last
// uninstall closes it, so a host that loads and unloads the library many
// times does not leak a descriptor per load. An uninstall without an install
// does nothing. Lines below information level are dropped. Never call from
// the audio thread.
void install_logger() noexcept;
void uninstall_logger() noexcept;
void log(LogLevel level, std::string_view text) noexcept;

}  // namespace qb::fw
