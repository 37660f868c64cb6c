#pragma once
// Looking at this process's threads by the names the system keeps for them,
// and waiting for a condition with a bound.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace qb::test {

// What the system keeps of the name of the update check's thread,
// "quillbend-update-check".
inline constexpr const char* UPDATE_THREAD_NAME = "quillbend-updat";
// The thread that rasterises the editor's fonts and logo ahead.
inline constexpr const char* FONTS_THREAD_NAME = "quillbend-fonts";

// Linux keeps the first 15 bytes of a thread's name.
inline int threads_named(const std::string& name) {
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string comm;
        std::getline(std::ifstream(task.path() / "comm"), comm);
        count += comm == name;
    }
    return count;
}

inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::steady_clock::duration timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace qb::test
