#include "host/param_events.h"

#include <array>
#include <cmath>
#include <optional>

#include "host/clap_wrapper.h"
#include "host/host_value_scale.h"

namespace qb {
namespace {

// Under the plug-in lock: the change alone. The task that announces it is
// posted by the caller once the lock is released, since posting on the main
// thread runs it at once and may call the host and take the editor's locks.
std::optional<MainThreadTask> apply_change(ClapWrapper& w, std::uint32_t clap_id, ParamChange kind,
                                           double value) noexcept {
    fw::Param* const found = w.ids.find(clap_id);
    if (found == nullptr) return std::nullopt;
    fw::Param& param = *found;
    // The parameter object retargets its smoother with the ramp fixed at
    // activation; before any activation it has no ramp and jumps, which is
    // what the first activation would do anyway.
    if (kind == ParamChange::Value) {
        const float plain = plain_from_host(param, value);
        // A value the parameter already has changes nothing and tells nobody.
        if (!std::isfinite(plain) || plain == param.unmodulated_value()) return std::nullopt;
        param.set_value(plain);
        return MainThreadTask{TaskKind::ValueChanged, clap_id, param.normalized_from_value(plain)};
    }
    const float offset = normalized_offset_from_host(param, value);
    if (!param.set_modulation(offset)) return std::nullopt;
    return MainThreadTask{TaskKind::ModulationChanged, clap_id, offset};
}

void post_if_any(ClapWrapper& w, const std::optional<MainThreadTask>& task) noexcept {
    if (task) post_main_thread_task(w, *task);
}

void push_to_host(const clap_output_events_t* out, const ParamGestureEvent& g, std::uint32_t time) noexcept {
    if (g.kind == GestureKind::GestureValue) {
        clap_event_param_value_t e{};
        e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, CLAP_EVENT_IS_LIVE};
        e.param_id = g.param_id;
        e.cookie = nullptr;
        e.note_id = -1;
        e.port_index = -1;
        e.channel = -1;
        e.key = -1;
        e.value = g.value;
        // A refused event is lost for the host; the value stays applied.
        (void)out->try_push(out, &e.header);
    } else {
        clap_event_param_gesture_t e{};
        const std::uint16_t type = g.kind == GestureKind::GestureBegin
                                       ? static_cast<std::uint16_t>(CLAP_EVENT_PARAM_GESTURE_BEGIN)
                                       : static_cast<std::uint16_t>(CLAP_EVENT_PARAM_GESTURE_END);
        e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, type, CLAP_EVENT_IS_LIVE};
        e.param_id = g.param_id;
        (void)out->try_push(out, &e.header);
    }
}

bool usable(const clap_output_events_t* out) { return out != nullptr && out->try_push != nullptr; }

bool is_host_value(const clap_event_header_t& e) {
    return e.space_id == CLAP_CORE_EVENT_SPACE_ID && e.type == CLAP_EVENT_PARAM_VALUE;
}

// Takes everything queued on the main thread; `cutoff` as for overdue.
bool apply_on_main_thread(ClapWrapper& w, GestureQueue::Clock::time_point cutoff) {
    GestureQueue& queue = w.queues.gesture_queue;
    // Looked at first without the plug-in lock, which the audio thread
    // needs for every sub-block.
    if (!queue.overdue(cutoff)) return false;
    GestureQueue::Applied applied;
    {
        // Only the changes themselves under the lock: the editor reads the
        // parameters every frame and needs no word of its own change.
        std::lock_guard<std::mutex> lock(w.plugin_lock);
        applied = queue.take_all([&](const ParamGestureEvent& g) {
            return apply_change(w, g.param_id, ParamChange::Value, g.value).has_value();
        });
    }
    // The host does not hear of these changes until it flushes: without a
    // word it would keep the session unmodified, and a save would lose them,
    // and its own controls would go on showing the old values.
    if (applied.starts_burst) w.host_link.mark_state_dirty();
    if (applied.changed) w.host_link.rescan_values();
    return true;
}

}  // namespace

void set_parameter_from_host(ClapWrapper& w, std::uint32_t clap_id, ParamChange kind, double value) noexcept {
    std::optional<MainThreadTask> task;
    {
        std::lock_guard<std::mutex> lock(w.plugin_lock);
        task = apply_change(w, clap_id, kind, value);
    }
    post_if_any(w, task);
}

void handle_input_event(ClapWrapper& w, const clap_event_header_t& event,
                        const clap_event_transport_t** transport) noexcept {
    if (event.space_id != CLAP_CORE_EVENT_SPACE_ID) return;
    switch (event.type) {
        case CLAP_EVENT_PARAM_VALUE: {
            const auto& e = reinterpret_cast<const clap_event_param_value_t&>(event);
            std::optional<MainThreadTask> task;
            {
                std::lock_guard<std::mutex> lock(w.plugin_lock);
                // Later than any editor value the main thread applied and the
                // host has not heard of: the host's value stands on both sides.
                w.queues.gesture_queue.host_value_set(e.param_id);
                task = apply_change(w, e.param_id, ParamChange::Value, e.value);
            }
            post_if_any(w, task);
            break;
        }
        case CLAP_EVENT_PARAM_MOD: {
            // Per-note modulation is not offered, so note id, port, channel
            // and key are not looked at: the offset applies to the whole parameter.
            const auto& e = reinterpret_cast<const clap_event_param_mod_t&>(event);
            set_parameter_from_host(w, e.param_id, ParamChange::Modulation, e.amount);
            break;
        }
        case CLAP_EVENT_TRANSPORT:
            if (transport != nullptr) *transport = reinterpret_cast<const clap_event_transport_t*>(&event);
            break;
        default: break;
    }
}

bool queue_gesture_event(ClapWrapper& w, const ParamGestureEvent& event) noexcept {
    GestureQueue& queue = w.queues.gesture_queue;
    bool queued = guarded(false, [&] {
        if (queue.try_push(event)) return true;
        // The host keeps no pace with the editor: what is queued is applied
        // and kept for it, merged, which leaves the whole queue free.
        apply_on_main_thread(w, GestureQueue::Clock::time_point::max());
        return queue.try_push(event);
    });
    // Asked even when the step found no room: what is queued still has to go out.
    const HostLink& link = w.host_link;
    if (link.host_params != nullptr && link.host_params->request_flush != nullptr)
        link.host_params->request_flush(link.host);
    return queued;
}

void report_applied_gestures(ClapWrapper& w, const clap_input_events_t* in, const clap_output_events_t* out) noexcept {
    GestureQueue& queue = w.queues.gesture_queue;
    if (!usable(out) || !queue.has_reports()) return;
    // The host's list is read before the lock is taken: it is the host's code.
    std::uint32_t set_by_host = 0;
    if (in != nullptr && in->size != nullptr && in->get != nullptr) {
        const std::uint32_t count = in->size(in);
        for (std::uint32_t i = 0; i < count; ++i) {
            const clap_event_header_t* e = in->get(in, i);
            if (e != nullptr && is_host_value(*e))
                set_by_host |= queue.param_bit(reinterpret_cast<const clap_event_param_value_t*>(e)->param_id);
        }
    }
    std::array<ParamGestureEvent, GestureQueue::MAX_REPORTS> kept;
    std::size_t n = 0;
    {
        std::lock_guard<std::mutex> lock(w.plugin_lock);
        queue.host_values_set(set_by_host);
        n = queue.take_reports(kept);
    }
    for (std::size_t i = 0; i < n; ++i) push_to_host(out, kept[i], 0);
}

void flush_output_events(ClapWrapper& w, const clap_output_events_t* out, std::uint32_t time) noexcept {
    if (!usable(out)) return;
    GestureQueue& queue = w.queues.gesture_queue;
    // One event a turn of the lock: the host's list is never called under it.
    while (!queue.idle()) {
        std::array<ParamGestureEvent, GestureQueue::MAX_REPORTS> taken;
        std::size_t n = 0;
        std::optional<MainThreadTask> task;
        {
            std::lock_guard<std::mutex> lock(w.plugin_lock);
            // What the main thread kept is older than anything still queued.
            n = queue.take_reports(taken);
            if (n == 0) {
                if (const std::optional<ParamGestureEvent> g = queue.pop()) {
                    if (g->kind == GestureKind::GestureValue)
                        task = apply_change(w, g->param_id, ParamChange::Value, g->value);
                    taken[n++] = *g;
                }
            }
        }
        if (n == 0) break;
        post_if_any(w, task);
        for (std::size_t i = 0; i < n; ++i) push_to_host(out, taken[i], time);
    }
}

bool apply_unflushed_gestures(ClapWrapper& w, std::chrono::steady_clock::time_point now) noexcept {
    return guarded(false, [&] { return apply_on_main_thread(w, now - FLUSH_WAIT); });
}

bool apply_queued_gestures(ClapWrapper& w) noexcept {
    return guarded(false, [&] { return apply_on_main_thread(w, GestureQueue::Clock::time_point::max()); });
}

void drop_editor_values(ClapWrapper& w) noexcept {
    guarded_void([&] {
        std::lock_guard<std::mutex> lock(w.plugin_lock);
        w.queues.gesture_queue.drop_values();
    });
}

}  // namespace qb
