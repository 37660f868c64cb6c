#include "host/gesture_queue.h"

#include <algorithm>
#include <stdexcept>

namespace qb {

void GestureQueue::track_params(std::span<const std::uint32_t> clap_ids) {
    if (clap_ids.size() > MAX_PARAMS) throw std::length_error("too many parameters for the gesture record");
    ids_.assign(clap_ids.begin(), clap_ids.end());
    reports_.assign(clap_ids.size(), Report{});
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
    const auto it = std::find(ids_.begin(), ids_.end(), clap_id);
    return it == ids_.end() ? nullptr : &reports_[static_cast<std::size_t>(it - ids_.begin())];
}

std::uint32_t GestureQueue::param_bit(std::uint32_t clap_id) const noexcept {
    const auto it = std::find(ids_.begin(), ids_.end(), clap_id);
    return it == ids_.end() ? 0u : 1u << static_cast<unsigned>(it - ids_.begin());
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
    for (std::size_t i = 0; i < reports_.size(); ++i) {
        Report& r = reports_[i];
        if (r.begin) put(GestureKind::GestureBegin, ids_[i], 0.0);
        if (r.has_value) put(GestureKind::GestureValue, ids_[i], r.value);
        if (r.end) put(GestureKind::GestureEnd, ids_[i], 0.0);
        r = Report{};
    }
    reports_waiting_.store(false, std::memory_order_release);
    return n;
}

void GestureQueue::drop_values() noexcept {
    while (const std::optional<ParamGestureEvent> e = take_one())
        if (e->kind != GestureKind::GestureValue) keep_to_report(*e);
    for (Report& r : reports_) r.has_value = false;
    // Nothing of the editor's is in force any more for the host to hear of.
    if (open_ == 0) burst_marked_ = false;
}

void GestureQueue::host_value_set(std::uint32_t clap_id) noexcept { host_values_set(param_bit(clap_id)); }

void GestureQueue::host_values_set(std::uint32_t bits) noexcept {
    if (bits == 0 || !reports_waiting_.load(std::memory_order_acquire)) return;
    for (std::size_t i = 0; i < reports_.size(); ++i)
        if ((bits & (1u << i)) != 0) reports_[i].has_value = false;
}

}  // namespace qb
