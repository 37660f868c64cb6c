#pragma once
// The editor's gestures on their way to the host, in two stages.
//
// Queued: the bounded lock-free queue the editor's thread pushes into, in
// order. Whoever takes an event from it applies its value and makes sure the
// host hears of it: a process call or a parameter flush (the consumer) takes
// one event at a time and reports it at once.
//
// Applied, to report: a host that neither processes nor flushes (a stopped
// transport, a deactivated plug-in) would leave the editor's changes waiting
// unseen, so the main thread may take everything queued itself, apply it and
// keep what the host still has to hear, merged per parameter: one begin, the
// latest value and one end for the gestures still to report. That record is
// bounded by the number of parameters, so however long the host stays away,
// nothing the user does is lost. The next process or flush reports it before
// anything still queued behind it, so the host hears every gesture in order,
// once, whole. A value that the host itself sets again before it has heard
// the editor's is no longer reported: the host's value is the one in force.
//
// Everything that takes events, applies or reads the record (take_all, pop,
// take_reports, host_value_set, drop_values) runs under the plug-in lock, so
// the main thread and the audio thread never write one parameter at once.
// The push side needs no lock of the audio thread's: one producer, the
// editor's. Nothing allocates after track_params. Who calls what, on which
// thread: the table in param_events.h.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "host/gesture_event.h"
#include "platform/framework/bounded_queue.h"

namespace qb {

class GestureQueue {
  public:
    using Clock = std::chrono::steady_clock;
    // The most events one take_reports hands out: a begin, a value and an end
    // for every parameter.
    static constexpr std::size_t REPORTS_PER_PARAM = 3;
    static constexpr std::size_t MAX_PARAMS = 32;  // one bit each in param_bit
    static constexpr std::size_t MAX_REPORTS = MAX_PARAMS * REPORTS_PER_PARAM;

    explicit GestureQueue(std::size_t capacity = GESTURE_QUEUE_LEN) : queue_(capacity), times_(queue_.capacity() + 1) {}
    GestureQueue(const GestureQueue&) = delete;
    GestureQueue& operator=(const GestureQueue&) = delete;

    // Once, at creation: the parameters whose gestures can be kept applied
    // (at most MAX_PARAMS).
    void track_params(std::span<const std::uint32_t> clap_ids);

    // Producer. False only when the queue is full; `now` is when it was queued.
    bool try_push(const ParamGestureEvent& event, Clock::time_point now = Clock::now());
    // Producer: whether the oldest event nobody has taken was queued at or
    // before `cutoff`.
    bool overdue(Clock::time_point cutoff);

    // Whether anything is queued, or waiting to be reported; hints without
    // the plug-in lock, to spare taking it for nothing.
    bool idle() const {
        return taken_.load(std::memory_order_acquire) == pushed_.load(std::memory_order_acquire) && !has_reports();
    }
    bool has_reports() const { return reports_waiting_.load(std::memory_order_acquire); }

    // ---- under the plug-in lock ----

    // The consumer: the oldest queued event. Its value is the caller's to
    // apply and it goes to the host as it is.
    std::optional<ParamGestureEvent> pop() noexcept;

    struct Applied {
        // Some parameter changed.
        bool changed = false;
        // The change starts a burst that the host has not heard of: made
        // while no earlier change of the same gestures was.
        bool starts_burst = false;
    };

    // The main thread: takes every queued event, in order, applies each value
    // (apply answers whether the parameter changed) and keeps the events to
    // report.
    template <typename Apply>
    Applied take_all(Apply&& apply) noexcept {
        Applied done;
        while (const std::optional<ParamGestureEvent> e = take_one()) {
            if (e->kind == GestureKind::GestureValue && apply(*e)) done.changed = true;
            keep_to_report(*e);
        }
        done.starts_burst = done.changed && !burst_marked_;
        if (open_ == 0) {
            burst_marked_ = false;
        } else if (done.starts_burst) {
            burst_marked_ = true;
        }
        return done;
    }

    // A state was loaded: every editor value taken or queued before it is
    // overtaken. Takes everything queued without applying it and drops the
    // values kept to report; begins and ends are still reported, so every
    // gesture the host heard begin hears its end.
    void drop_values() noexcept;

    // The events kept to report, in the order the host must hear them, into
    // `out` (room for MAX_REPORTS); the record is then empty. The count.
    std::size_t take_reports(std::span<ParamGestureEvent> out) noexcept;

    // The host set this parameter itself: an applied editor value that it has
    // not heard of is overtaken and is not reported.
    void host_value_set(std::uint32_t clap_id) noexcept;
    // The same for a set of parameters, one bit each by param_bit.
    void host_values_set(std::uint32_t bits) noexcept;

    // Any thread: the bit of a tracked parameter, 0 for another id.
    std::uint32_t param_bit(std::uint32_t clap_id) const noexcept;

  private:
    struct Report {
        bool begin = false;
        bool has_value = false;
        bool end = false;
        double value = 0.0;
    };
    struct Entry {
        ParamGestureEvent event;
        std::uint64_t serial = 0;
    };

    std::optional<ParamGestureEvent> take_one() noexcept;
    void keep_to_report(const ParamGestureEvent& e) noexcept;
    Report* report_for(std::uint32_t clap_id) noexcept;

    fw::BoundedQueue<Entry> queue_;

    // Producer, under producer_: when each event not known to be taken was
    // queued, by serial, oldest first.
    std::mutex producer_;
    struct Stamp {
        std::uint64_t serial = 0;
        Clock::time_point queued;
    };
    std::vector<Stamp> times_;
    std::size_t times_first_ = 0;
    std::size_t times_count_ = 0;

    // Serials: the last pushed (producer) and the last taken (under the lock).
    std::atomic<std::uint64_t> pushed_{0};
    std::atomic<std::uint64_t> taken_{0};

    // The tracked ids, fixed once made.
    std::vector<std::uint32_t> ids_;
    // Under the plug-in lock, one for each id.
    std::vector<Report> reports_;
    std::atomic<bool> reports_waiting_{false};
    // Gestures begun and not yet ended among the events taken so far.
    std::size_t open_ = 0;
    // Whether the host was told of the changes of the gestures still open.
    bool burst_marked_ = false;
};

}  // namespace qb
