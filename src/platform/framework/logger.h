#pragma once
#include <string_view>

namespace qb::fw {

enum class LogLevel { Debug = 0, Info = 1, Warn = 2, Error = 3 };

// The environment variable that names a log file; without it lines go to
// standard error.
inline constexpr const char* LOG_FILE_ENV = "QUILLBEND_LOG";

// Installs the process-wide logger once; later calls do nothing. Lines below
// information level are dropped. Never call from the audio thread.
void install_logger() noexcept;
void log(LogLevel level, std::string_view text) noexcept;

}  // namespace qb::fw
