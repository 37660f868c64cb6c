#include "host/gesture_queue.h"

namespace qb {

bool GestureQueue::try_push(const ParamGestureEvent& event, Clock::time_point now) {
    std::lock_guard lock(producer_);
    auto push = [&] {
        const Entry entry{event, next_serial_ + 1, now};
        if (!queue_.try_push(entry)) return false;
        ++next_serial_;
        forget_consumed();
        if (pending_count_ == pending_.size()) {
            // Only if the consumer took more than it said: the oldest is taken.
            pending_first_ = (pending_first_ + 1) % pending_.size();
            --pending_count_;
        }
        pending_[(pending_first_ + pending_count_) % pending_.size()] = entry;
        ++pending_count_;
        return true;
    };
    switch (event.kind) {
        case GestureKind::GestureBegin:
            // Room for the begin, one value and the end. Only this side fills
            // the queue, so the room is still there when the end comes.
            if (queue_.free_places() < 3) {
                skipping_ = event.param_id;
                open_.reset();
                return false;
            }
            skipping_.reset();
            open_ = event.param_id;
            return push();
        case GestureKind::GestureValue:
            if (skipping_ == event.param_id) return false;
            // A further value inside an open gesture must leave room for the end.
            if (open_ == event.param_id && queue_.free_places() < 2) return false;
            return push();
        case GestureKind::GestureEnd:
            if (skipping_ == event.param_id) {
                skipping_.reset();
                return false;
            }
            if (open_ == event.param_id) open_.reset();
            return push();
    }
    return false;
}

std::optional<ParamGestureEvent> GestureQueue::try_pop() noexcept {
    const std::optional<Entry> e = queue_.try_pop();
    if (!e) return std::nullopt;
    consumed_.store(e->serial, std::memory_order_release);
    return e->event;
}

bool GestureQueue::overdue(Clock::time_point cutoff) {
    std::lock_guard lock(producer_);
    return overdue_locked(cutoff);
}

bool GestureQueue::overdue_locked(Clock::time_point cutoff) {
    forget_consumed();
    return pending_count_ > 0 && pending_at(0).queued <= cutoff && pending_at(pending_count_ - 1).serial > applied_;
}

void GestureQueue::forget_consumed() {
    const std::uint64_t consumed = consumed_.load(std::memory_order_acquire);
    while (pending_count_ > 0 && pending_at(0).serial <= consumed) {
        pending_first_ = (pending_first_ + 1) % pending_.size();
        --pending_count_;
    }
}

}  // namespace qb
