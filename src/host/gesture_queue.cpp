#include "host/gesture_queue.h"

#include <algorithm>
#include <stdexcept>

namespace qb {

void GestureQueue::track_params(std::span<const std::uint32_t> clap_ids) {
    if (clap_ids.size() > MAX_PARAMS) throw std::length_error("too many parameters for the gesture record");
    reports_.clear();
    for (const std::uint32_t id : clap_ids) reports_.push_back(Report{id});
}

bool GestureQueue::try_push(const ParamGestureEvent& event, Clock::time_point now) {
    std::lock_guard lock(producer_);
    const std::uint64_t serial = pushed_.load(std::memory_order_relaxed) + 1;
    if (!queue_.try_push(Entry{event, serial})) return false;
    // Forget the times of what was taken; the ring has room for a full queue
    // and the one event a taker may hold without having said so yet.
    const std::uint64_t taken = taken_.load(std::memory_order_acquire);
    while (times_count_ > 0 && (times_[times_first_].serial <= taken || times_count_ == times_.size())) {
        times_first_ = (times_first_ + 1) % times_.size();
        --times_count_;
    }
    times_[(times_first_ + times_count_) % times_.size()] = Stamp{serial, now};
    ++times_count_;
    pushed_.store(serial, std::memory_order_release);
    return true;
}

bool GestureQueue::overdue(Clock::time_point cutoff) {
    std::lock_guard lock(producer_);
    const std::uint64_t taken = taken_.load(std::memory_order_acquire);
    while (times_count_ > 0 && times_[times_first_].serial <= taken) {
        times_first_ = (times_first_ + 1) % times_.size();
        --times_count_;
    }
    return times_count_ > 0 && times_[times_first_].queued <= cutoff;
}

std::optional<ParamGestureEvent> GestureQueue::take_one() noexcept {
    const std::optional<Entry> e = queue_.try_pop();
    if (!e) return std::nullopt;
    taken_.store(e->serial, std::memory_order_release);
    if (e->event.kind == GestureKind::GestureBegin) {
        ++open_;
    } else if (e->event.kind == GestureKind::GestureEnd && open_ > 0) {
        --open_;
    }
    return e->event;
}

std::optional<ParamGestureEvent> GestureQueue::pop() noexcept {
    std::optional<ParamGestureEvent> e = take_one();
    // The host hears of these itself, so the next burst is a new one for it.
    if (e && open_ == 0) burst_marked_ = false;
    return e;
}

GestureQueue::Report* GestureQueue::report_for(std::uint32_t clap_id) noexcept {
    const auto it = std::find_if(reports_.begin(), reports_.end(), [&](const Report& r) { return r.id == clap_id; });
    return it == reports_.end() ? nullptr : &*it;
}

void GestureQueue::keep_to_report(const ParamGestureEvent& e) noexcept {
    Report* r = report_for(e.param_id);
    // An id that names no parameter means nothing to the host either.
    if (r == nullptr) return;
    switch (e.kind) {
        case GestureKind::GestureBegin:
            // A gesture that follows one whose end is not reported yet
            // continues it: the host hears one gesture for both.
            if (r->end) {
                r->end = false;
            } else {
                r->begin = true;
            }
            break;
        case GestureKind::GestureValue:
            r->has_value = true;
            r->value = e.value;
            break;
        case GestureKind::GestureEnd: r->end = true; break;
    }
    reports_waiting_.store(true, std::memory_order_release);
}

std::size_t GestureQueue::take_reports(std::span<ParamGestureEvent> out) noexcept {
    if (!reports_waiting_.load(std::memory_order_acquire)) return 0;
    std::size_t n = 0;
    auto put = [&](GestureKind kind, std::uint32_t id, double value) {
        if (n < out.size()) out[n++] = ParamGestureEvent{kind, id, value};
    };
    for (Report& r : reports_) {
        if (r.begin) put(GestureKind::GestureBegin, r.id, 0.0);
        if (r.has_value) put(GestureKind::GestureValue, r.id, r.value);
        if (r.end) put(GestureKind::GestureEnd, r.id, 0.0);
        r = Report{r.id};
    }
    reports_waiting_.store(false, std::memory_order_release);
    return n;
}

void GestureQueue::host_value_set(std::uint32_t clap_id) noexcept {
    if (!reports_waiting_.load(std::memory_order_acquire)) return;
    if (Report* r = report_for(clap_id)) r->has_value = false;
}

}  // namespace qb
