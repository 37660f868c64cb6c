#pragma once
// A thread of ours that must not outlive the code it runs, and that the
// library's unload must not wait for without bound either: on a busy machine
// the system may not run it for seconds, not even through the last steps of
// its return. Whoever unloads asks it to end, in its own way, then ends it
// here by a deadline: a thread gone by then is joined; one that is not is let
// go, and this library is kept loaded for the rest of the process, so that
// the thread ends by itself in code that is still there. Whatever else such a
// thread touches must outlive it too: kept in state that is never destroyed
// (never_destroyed.h), or in state that is destroyed with the library unless
// a thread was let go (UsedByLibraryThreads below).
#include <pthread.h>

#include <chrono>
#include <functional>
#include <utility>

namespace qb::fw {

class LibraryThread {
  public:
    using Clock = std::chrono::steady_clock;

    // Runs the body on a thread of its own; false when none could be
    // started. Only while no thread is held (before a start, after an end).
    bool start(std::function<void()> body) noexcept;

    // Waits until the thread has ended or the deadline has come. True when
    // it was joined, or none was held; false when it was let go.
    bool end_by(Clock::time_point deadline) noexcept;

    // Whether any thread of this library was let go so far.
    static bool any_let_go() noexcept;

  private:
    pthread_t thread_{};
    bool held_ = false;
};

// A value that library threads use, destroyed with the library as usual,
// unless a thread was let go: that one may still use it while the process
// exits and destroys the library's statics, and the library, kept loaded,
// keeps the value's memory reachable until then.
template <class T>
class UsedByLibraryThreads {
  public:
    template <class... Args>
    explicit UsedByLibraryThreads(Args&&... args) : value_(std::forward<Args>(args)...) {}
    ~UsedByLibraryThreads() {
        if (!LibraryThread::any_let_go()) value_.~T();
    }
    UsedByLibraryThreads(const UsedByLibraryThreads&) = delete;
    UsedByLibraryThreads& operator=(const UsedByLibraryThreads&) = delete;

    T& get() { return value_; }

  private:
    union {
        T value_;
    };
};

}  // namespace qb::fw
