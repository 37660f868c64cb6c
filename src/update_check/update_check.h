#pragma once
// The once-per-process look at whether the maker lists a newer version. The
// editor starts it when it builds a window and reads the answer every frame;
// the library's unload stops it.
#include <chrono>
#include <optional>

#include "update_check/update_info.h"

namespace qb {

// Starts the check on its own thread the first time it is called in the
// process; every later call does nothing. Main thread.
void start_update_check();

// A copy of the newer version the check found, or none (nothing found yet,
// nothing newer, or the check failed).
std::optional<UpdateInfo> latest_update();

// How long stop_update_check() waits for the check to wind up.
inline constexpr std::chrono::milliseconds UPDATE_STOP_WAIT{1000};

// For the library's unload: ends a transfer in progress and waits for the
// check's thread to finish. A thread that cannot finish in time (stuck in a
// name lookup or a stalled file system) would run code the host is about to
// unmap, so the library is then kept loaded until the process ends instead.
// Any thread; calling it again, or with no check started, does nothing.
void stop_update_check() noexcept;

}  // namespace qb
