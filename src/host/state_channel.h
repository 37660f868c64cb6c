#pragma once
// The rendezvous through which the editor side hands a state to the audio
// thread while the plug-in is processing. It holds no element of its own: an
// offer completes only when the audio thread takes the state, and the audio
// thread then hands the same state back so that it is freed off the audio
// thread. The audio side never waits for the lock.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "host/prepared_state.h"

namespace qb {

class StateChannel {
  public:
    enum class Offer { Taken, TimedOut, Closed };

    // Editor side: offers the state and waits up to the timeout for the audio
    // thread to take it. On TimedOut and Closed the state is back in `state`.
    Offer offer(std::unique_ptr<PreparedState>& state, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        if (closed_) return Offer::Closed;
        offered_ = std::move(state);
        taken_ = false;
        changed_.wait_for(lock, timeout, [this] { return taken_ || closed_; });
        if (taken_) {
            taken_ = false;
            return Offer::Taken;
        }
        state = std::move(offered_);
        return closed_ ? Offer::Closed : Offer::TimedOut;
    }

    // Editor side, after Taken: waits for the state to come back. Null when
    // the channel closed first.
    std::unique_ptr<PreparedState> wait_returned() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return returned_ != nullptr || closed_; });
        return std::move(returned_);
    }

    // Audio side: the offered state, if an offer is waiting right now and
    // `usable` accepts it; one it refuses stays offered until the offer
    // times out.
    template <typename Usable>
    std::unique_ptr<PreparedState> try_take(Usable&& usable) noexcept {
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock() || offered_ == nullptr || !usable(*offered_)) return nullptr;
        taken_ = true;
        changed_.notify_all();
        return std::move(offered_);
    }

    // Audio side: hands a taken state back; the editor side is waiting for it
    // and takes the lock only inside its wait, so this returns at once.
    void give_back(std::unique_ptr<PreparedState> state) {
        std::lock_guard lock(mutex_);
        if (closed_) return;  // nobody waits any more: the state goes here
        returned_ = std::move(state);
        changed_.notify_all();
    }

    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::unique_ptr<PreparedState> offered_;
    std::unique_ptr<PreparedState> returned_;
    bool taken_ = false;
    bool closed_ = false;
};

}  // namespace qb
