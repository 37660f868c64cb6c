#pragma once
// How many file descriptors the process holds open, so a test can show that
// setting something up and tearing it down leaves none behind.
#include <filesystem>

namespace qb::testsupport {

inline int open_descriptor_count() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

}  // namespace qb::testsupport
