/*
 * Shared control plumbing: hover feedback, click registration, and three ways to pass a normalised
 * value to the host. Those three differ in whether they open and close the gesture and whether
 * they record the value in ui.sent.
 */
#include "editor/widgets/controls.h"

namespace qb {

void hover_feedback(Panel& panel, const gui::Response& response, fw::CursorIcon cursor, std::string_view tooltip) {
    if (!response.hovered) return;
    panel.gui.request_cursor(cursor);
    if (!tooltip.empty()) panel.gui.show_tooltip(response, tooltip);
}

gui::Response clickable(Panel& panel, const gui::Rect& rect, gui::Id id, std::string_view tooltip) {
    const gui::Response r = panel.gui.interact(rect, id, gui::Sense::Click);
    hover_feedback(panel, r, fw::CursorIcon::PointingHand, tooltip);
    return r;
}

void send_gesture(fw::EditorContext& context, const fw::Param& param, float normalized) {
    context.begin_gesture(param);
    context.set_normalized(param, normalized);
    context.end_gesture(param);
}

void send_value(fw::EditorContext& context, UiState& ui, const fw::Param& param, float normalized) {
    context.set_normalized(param, normalized);
    // This is recorded after the host call, so ui.sent's base for the next relative drag or wheel
    // step is the value just sent.
    ui.sent.sent(param, normalized);
}

void send_edit(fw::EditorContext& context, UiState& ui, const fw::Param& param, float normalized) {
    context.begin_gesture(param);
    send_value(context, ui, param, normalized);
    context.end_gesture(param);
}

}  // namespace qb
