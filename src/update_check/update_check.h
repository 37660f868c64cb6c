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

// For the library's unload: ends a transfer in progress and waits for the
// check's thread to finish, until the deadline at the most. A thread that
// has not finished by then (one stuck in a name lookup or a stalled file
// system, or one the system is not running) would run code the host is about
// to unmap, so it is let go and the library stays loaded until the process
// ends. True when the thread has ended, or none ran. Any thread; calling it
// again, or with no check started, does nothing.
bool stop_update_check(std::chrono::steady_clock::time_point deadline) noexcept;

}  // namespace qb
