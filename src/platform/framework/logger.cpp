/*
 * Writes timestamped, level-tagged lines to one shared stream under a single mutex. install_logger
 * and uninstall_logger count nesting in g_installs. log prints nothing while g_sink is null, which
 * holds before the first install and after the last uninstall.
 */
#include "platform/framework/logger.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace qb::fw {

namespace {
std::mutex g_mutex;
std::FILE* g_sink = nullptr;
std::uint64_t g_installs = 0;

const char* level_name(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "DEBUG";
        case LogLevel::Info: return "INFO";
        case LogLevel::Warn: return "WARN";
        case LogLevel::Error: return "ERROR";
    }
    return "INFO";
}
}  // namespace

void install_logger() noexcept {
    std::lock_guard<std::mutex> lock(g_mutex);
    // A second install only counts; the sink chosen by the first stays in use.
    if (g_installs++ > 0) return;
    g_sink = stderr;
    if (const char* path = std::getenv(LOG_FILE_ENV); path != nullptr && *path != '\0') {
        if (std::FILE* f = std::fopen(path, "a")) g_sink = f;
    }
}

void uninstall_logger() noexcept {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_installs == 0 || --g_installs > 0) return;
    // stderr belongs to the process, so only a file this logger opened is closed.
    if (g_sink != nullptr && g_sink != stderr) std::fclose(g_sink);
    g_sink = nullptr;
}

void log(LogLevel level, std::string_view text) noexcept {
    if (level < LogLevel::Info) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_sink == nullptr) return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::fprintf(g_sink, "%02d:%02d:%02d [%s] %.*s\n", local.tm_hour, local.tm_min, local.tm_sec, level_name(level),
                 static_cast<int>(text.size()), text.data());
    std::fflush(g_sink);
}

}  // namespace qb::fw
