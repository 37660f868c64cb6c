/*
 * Turns one editor window's parameter gestures into events on the instance's gesture queue, keyed
 * by the parameter's CLAP id. The map of open gestures keeps one begin and one end per parameter,
 * whatever nesting the editor sends, and the last value sent within each gesture. Parameters with
 * no CLAP id are ignored by every gesture method. Closing the window ends whatever is still open.
 */
#include "host/editor_context.h"

#include <algorithm>
#include <cmath>

#include "host/clap_wrapper.h"
#include "host/gui.h"
#include "host/param_events.h"
#include "host/saved_state.h"
#include "host/state.h"

namespace qb {
namespace {

// Answers nullopt for a parameter missing from the id map; the cast only builds the lookup key and
// writes nothing.
std::optional<std::uint32_t> clap_id_of(const ClapWrapper& w, const fw::Param& param) {
    // Handles compare by the parameter they name.
    const ParamHandle handle{const_cast<fw::Param*>(&param), param.kind()};
    const auto it = w.ids.clap_id_by_handle.find(handle);
    if (it == w.ids.clap_id_by_handle.end()) return std::nullopt;
    return it->second;
}

}  // namespace

// A drag still running as the window closes gets its end here, so no begin is left open at the
// host.
HostEditorContext::~HostEditorContext() { end_open_gestures(); }

void HostEditorContext::end_open_gestures() {
    for (const auto& [id, gesture] : open_)
        queue_gesture_event(*wrapper_, ParamGestureEvent{GestureKind::GestureEnd, id, 0.0});
    open_.clear();
}

bool HostEditorContext::request_resize() { return request_editor_resize(*wrapper_); }

void HostEditorContext::begin_gesture(const fw::Param& param) {
    const auto id = clap_id_of(*wrapper_, param);
    if (!id) return;
    // operator[] makes the entry at depth 0 on first use; begin, begin gives depth 2 and one
    // GestureBegin.
    if (open_[*id].depth++ > 0) return;
    queue_gesture_event(*wrapper_, ParamGestureEvent{GestureKind::GestureBegin, *id, 0.0});
}

void HostEditorContext::set_normalized(const fw::Param& param, float normalized) {
    const auto id = clap_id_of(*wrapper_, param);
    if (!id) return;
    double value = static_cast<double>(normalized);
    if (const std::uint32_t steps = param.step_count(); steps > 0) {
        const double s = static_cast<double>(steps);
        // With 3 steps, 0.4 becomes round(1.2) = 1; NaN becomes 0 and overshoot is clamped to
        // 0..3.
        value = std::isnan(value) ? 0.0 : std::clamp(std::round(value * s), 0.0, s);
    }
    const auto it = open_.find(*id);
    // Duplicates are dropped only inside an open gesture; outside one every value is queued.
    if (it != open_.end() && it->second.last == value) return;
    // Counted as sent only once it is queued, or it would never be sent again.
    if (queue_gesture_event(*wrapper_, ParamGestureEvent{GestureKind::GestureValue, *id, value}) && it != open_.end())
        it->second.last = value;
}

void HostEditorContext::end_gesture(const fw::Param& param) {
    const auto id = clap_id_of(*wrapper_, param);
    if (!id) return;
    const auto it = open_.find(*id);
    // An end with no entry is dropped; at depth 2 it only lowers the depth to 1.
    if (it == open_.end() || --it->second.depth > 0) return;
    open_.erase(it);
    queue_gesture_event(*wrapper_, ParamGestureEvent{GestureKind::GestureEnd, *id, 0.0});
}

// Reads the instance's shared parameter set.
SavedState HostEditorContext::get_state() { return serialize_state(*wrapper_->params); }

void HostEditorContext::set_state(const SavedState& state) { set_state_from_editor(*wrapper_, state); }

}  // namespace qb
