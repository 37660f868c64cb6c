#pragma once
// The bounded queue of editor gestures on their way to the host. A host that
// sees a gesture begin without its end keeps the parameter latched as "being
// edited", so when room runs out the queue drops whole gestures: a begin goes
// in only with room left for a value and the end, and the rest of a gesture
// whose begin was dropped is dropped with it. One producer (the editor's
// thread) and one consumer (the audio thread, or a parameter flush); nothing
// allocates after construction.
//
// A host that does not process (a stopped transport, a deactivated plug-in)
// may not flush either, and the editor's changes would wait unseen. The
// producer's thread can then apply the values itself (apply_unconsumed)
// while the events stay queued: the host still receives every one, in order,
// at its next flush or process, and the consumer does not apply a second
// time what the producer already applied. The two never apply at once; the
// consumer does not wait for the producer but leaves the queue for its next
// call.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "host/gesture_event.h"
#include "platform/framework/bounded_queue.h"

namespace qb {

class GestureQueue {
  public:
    using Clock = std::chrono::steady_clock;

    explicit GestureQueue(std::size_t capacity = GESTURE_QUEUE_LEN)
        : queue_(capacity), pending_(queue_.capacity() + 1) {}
    GestureQueue(const GestureQueue&) = delete;
    GestureQueue& operator=(const GestureQueue&) = delete;

    // Producer. False when the event was dropped; `now` is when it was queued.
    bool try_push(const ParamGestureEvent& event, Clock::time_point now = Clock::now());

    // Consumer: every queued event in order, each handed to emit, a value
    // event first to apply unless the producer applied it already. Does
    // nothing while the producer is applying; the events then wait for the
    // next call.
    template <typename Apply, typename Emit>
    void drain(Apply&& apply, Emit&& emit) noexcept {
        std::unique_lock<std::mutex> lock(apply_lock_, std::try_to_lock);
        if (!lock.owns_lock()) return;
        while (const std::optional<Entry> e = queue_.try_pop()) {
            if (e->event.kind == GestureKind::GestureValue && e->serial > applied_) apply(e->event);
            emit(e->event);
            consumed_.store(e->serial, std::memory_order_release);
        }
    }

    // Consumer: the next event alone, whatever was applied.
    std::optional<ParamGestureEvent> try_pop() noexcept;

    // Producer: whether the oldest event the consumer has not taken was
    // queued at or before `cutoff` and some event's value is not applied yet.
    bool overdue(Clock::time_point cutoff);

    // Producer: when overdue, applies the value of every event not applied
    // yet, in order, and answers true.
    template <typename Apply>
    bool apply_unconsumed(Clock::time_point cutoff, Apply&& apply) {
        std::lock_guard<std::mutex> producer(producer_);
        if (!overdue_locked(cutoff)) return false;
        std::lock_guard<std::mutex> lock(apply_lock_);
        const std::uint64_t consumed = consumed_.load(std::memory_order_acquire);
        for (std::size_t i = 0; i < pending_count_; ++i) {
            const Entry& e = pending_at(i);
            if (e.serial <= consumed || e.serial <= applied_) continue;
            if (e.event.kind == GestureKind::GestureValue) apply(e.event);
            applied_ = e.serial;
        }
        return true;
    }

    std::size_t capacity() const { return queue_.capacity(); }

  private:
    struct Entry {
        ParamGestureEvent event;
        std::uint64_t serial = 0;
        Clock::time_point queued;
    };
    // Producer, under producer_.
    const Entry& pending_at(std::size_t i) const { return pending_[(pending_first_ + i) % pending_.size()]; }
    void forget_consumed();
    bool overdue_locked(Clock::time_point cutoff);

    fw::BoundedQueue<Entry> queue_;
    std::mutex producer_;                    // guards the producer's fields below; the consumer never takes it
    std::optional<std::uint32_t> open_;      // gesture whose begin is queued and whose end is not yet
    std::optional<std::uint32_t> skipping_;  // gesture whose begin was dropped
    std::uint64_t next_serial_ = 0;
    // Queued and, as far as the producer knows, not yet taken, oldest first:
    // a ring with room for a full queue and the one event the consumer may
    // have taken without saying so yet.
    std::vector<Entry> pending_;
    std::size_t pending_first_ = 0;
    std::size_t pending_count_ = 0;
    // Serial of the last event the consumer took.
    std::atomic<std::uint64_t> consumed_{0};
    // Held by the producer while it applies and by the consumer while it
    // takes events: serial of the last event whose value the producer
    // applied (written under the lock by the producer only).
    std::mutex apply_lock_;
    std::uint64_t applied_ = 0;
};

}  // namespace qb
