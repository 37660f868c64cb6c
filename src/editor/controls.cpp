/*
 * Helpers the editor's controls share: a click area that asks for the pointing hand and shows its
 * tooltip while hovered, and one host gesture wrapped around a single normalised value.
 */
#include "editor/controls.h"

namespace qb {

gui::Response clickable(Panel& panel, const gui::Rect& rect, gui::Id id, std::string_view tooltip) {
    const gui::Response r = panel.gui.interact(rect, id, gui::Sense::Click);
    if (r.hovered) {
        panel.gui.request_cursor(fw::CursorIcon::PointingHand);
        panel.gui.show_tooltip(r, tooltip);
    }
    return r;
}

void send_gesture(fw::EditorContext& context, const fw::Param& param, float normalized) {
    context.begin_gesture(param);
    context.set_normalized(param, normalized);
    context.end_gesture(param);
}

}  // namespace qb
