#include "host/param_events.h"

#include <cmath>

#include "host/clap_wrapper.h"
#include "host/host_value_scale.h"

namespace qb {

void set_parameter_from_host(ClapWrapper& w, std::uint32_t clap_id, ParamChange kind, double value) noexcept {
    fw::Param* const found = w.ids.find(clap_id);
    if (found == nullptr) return;
    fw::Param& param = *found;
    // The parameter object retargets its smoother with the ramp fixed at
    // activation; before any activation it has no ramp and jumps, which is
    // what the first activation would do anyway.
    if (kind == ParamChange::Value) {
        const float plain = plain_from_host(param, value);
        // A value the parameter already has changes nothing and tells nobody.
        if (!std::isfinite(plain) || plain == param.unmodulated_value()) return;
        param.set_value(plain);
        post_main_thread_task(w, MainThreadTask{TaskKind::ValueChanged, clap_id, param.normalized_from_value(plain)});
    } else {
        const float offset = normalized_offset_from_host(param, value);
        if (!param.set_modulation(offset)) return;
        post_main_thread_task(w, MainThreadTask{TaskKind::ModulationChanged, clap_id, offset});
    }
}

void handle_input_event(ClapWrapper& w, const clap_event_header_t& event,
                        const clap_event_transport_t** transport) noexcept {
    if (event.space_id != CLAP_CORE_EVENT_SPACE_ID) return;
    switch (event.type) {
        case CLAP_EVENT_PARAM_VALUE: {
            const auto& e = reinterpret_cast<const clap_event_param_value_t&>(event);
            set_parameter_from_host(w, e.param_id, ParamChange::Value, e.value);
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
    bool queued = false;
    try {
        queued = w.queues.gesture_queue.try_push(event);
    } catch (...) {
        queued = false;
    }
    // Asked even when the step was dropped: what is queued still has to go out.
    const HostLink& link = w.host_link;
    if (link.host_params != nullptr && link.host_params->request_flush != nullptr)
        link.host_params->request_flush(link.host);
    return queued;
}

void flush_output_events(ClapWrapper& w, const clap_output_events_t* out, std::uint32_t time) noexcept {
    if (out == nullptr || out->try_push == nullptr) return;
    w.queues.gesture_queue.drain(
        [&](const ParamGestureEvent& g) { set_parameter_from_host(w, g.param_id, ParamChange::Value, g.value); },
        [&](const ParamGestureEvent& g) {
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
        });
}

bool apply_unflushed_gestures(ClapWrapper& w, std::chrono::steady_clock::time_point now) noexcept {
    return guarded(false, [&] {
        GestureQueue& queue = w.queues.gesture_queue;
        const auto cutoff = now - FLUSH_WAIT;
        // Looked at first without the plug-in lock, which the audio thread
        // needs for every sub-block.
        if (!queue.overdue(cutoff)) return false;
        std::lock_guard<std::mutex> lock(w.plugin_lock);
        return queue.apply_unconsumed(cutoff, [&](const ParamGestureEvent& g) {
            set_parameter_from_host(w, g.param_id, ParamChange::Value, g.value);
        });
    });
}

}  // namespace qb
