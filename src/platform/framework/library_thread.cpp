/*
 * A started thread owns a heap copy of its body and frees it when the body returns. Ending joins
 * in steps of at most 5 ms, judged against a steady-clock deadline. A thread still running at the
 * deadline is detached, the library is pinned, and the process-wide flag is set.
 */
#include "platform/framework/library_thread.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <new>

#include "platform/framework/library_pin.h"

namespace qb::fw {
namespace {

constinit std::atomic<bool> g_let_go{false};

void* run_body(void* body) {
    const std::unique_ptr<std::function<void()>> run(static_cast<std::function<void()>*>(body));
    (*run)();
    return nullptr;
}

// The system's join waits by the wall clock, which may be set while it
// waits; in short steps, the steady clock has the last word on the deadline.
constexpr std::chrono::milliseconds JOIN_STEP{5};

timespec wall_clock_after(std::chrono::nanoseconds wait) {
    timespec at{};
    clock_gettime(CLOCK_REALTIME, &at);
    // With tv_nsec at 999,000,000 and a 5 ms wait, the sum is 1,004,000,000, so one second carries
    // and tv_nsec becomes 4,000,000.
    const auto ns = static_cast<long long>(at.tv_nsec) + wait.count();
    at.tv_sec += static_cast<time_t>(ns / 1'000'000'000);
    at.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    return at;
}

}  // namespace

bool LibraryThread::start(std::function<void()> body) noexcept {
    auto* owned = new (std::nothrow) std::function<void()>(std::move(body));
    if (!owned) return false;
    if (pthread_create(&thread_, nullptr, run_body, owned) != 0) {
        delete owned;
        return false;
    }
    held_ = true;
    return true;
}

bool LibraryThread::end_by(Clock::time_point deadline) noexcept {
    if (!held_) return true;
    held_ = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
        // Each wait lasts at most JOIN_STEP and is never negative, so a deadline already past
        // still gets one immediate try.
        const timespec until = wall_clock_after(std::clamp<std::chrono::nanoseconds>(left, {}, JOIN_STEP));
        const int joined = pthread_timedjoin_np(thread_, nullptr, &until);
        if (joined == 0) return true;
        // Only a timeout with time still left loops; any other error, or a passed deadline, lets
        // the thread go.
        if (joined != ETIMEDOUT || left <= std::chrono::nanoseconds::zero()) break;
    }
    // The library is pinned before detaching, so the thread's code stays mapped.
    keep_this_library_loaded();
    g_let_go.store(true);
    pthread_detach(thread_);
    return false;
}

bool LibraryThread::any_let_go() noexcept { return g_let_go.load(); }

}  // namespace qb::fw
