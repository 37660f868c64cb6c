#pragma once
#include <string_view>

namespace qb::fw {

// Names the calling thread for debuggers and process listings. A name longer
// than the system takes (15 bytes on Linux, 63 on macOS) is cut to fit
// rather than refused, so the thread still carries its prefix.
void name_current_thread(std::string_view name) noexcept;

}  // namespace qb::fw
