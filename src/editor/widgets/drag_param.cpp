/*
 * Handles one frame of a vertical drag control bound to a parameter. A double-click resets it, a
 * drag holds a host gesture open from start to stop, and each frame's wheel steps send one
 * complete edit.
 */
#include "editor/widgets/drag_param.h"

#include <algorithm>

#include "editor/widgets/controls.h"
#include "editor/widgets/wheel_steps.h"

namespace qb {

gui::Response drag_param(Panel& panel, fw::EditorContext& context, const fw::Param& param, const gui::Rect& rect,
                         float step, std::string_view id, UiState& ui) {
    const gui::Response r = panel.gui.interact(rect, gui::make_id(id), gui::Sense::ClickAndDrag);
    hover_feedback(panel, r, fw::CursorIcon::ResizeVertical, {});
    if (r.double_clicked) {
        send_edit(context, ui, param, param.default_normalized());
        // Returning here skips the drag and wheel handling for this frame.
        return r;
    }
    if (r.drag_started) {
        context.begin_gesture(param);
        ui.sent.open(param);
    }
    if (r.dragged) {
        // Upward movement has negative y, so dividing by -DRAG_RANGE makes it raise the value; for
        // example, 30 points up adds 0.2.
        const float d = r.drag_delta.y / -DRAG_RANGE;
        if (d != 0.0f) send_value(context, ui, param, std::clamp(ui.sent.base(param) + d, 0.0f, 1.0f));
    }
    if (r.drag_stopped) {
        context.end_gesture(param);
        ui.sent.close(param);
    }
    if (r.hovered) {
        const std::int32_t steps = wheel_steps(panel.gui.raw_scroll_delta(), ui.wheel_remainder);
        if (steps != 0)
            send_edit(context, ui, param,
                      std::clamp(ui.sent.base(param) + step * static_cast<float>(steps), 0.0f, 1.0f));
    }
    return r;
}

}  // namespace qb
