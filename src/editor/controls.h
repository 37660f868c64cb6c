#pragma once
// What the editor's clickable controls share: the pointing hand and the
// tooltip while hovered, and the one gesture a choice sends to the host.
#include <string_view>

#include "editor/draw_panel.h"
#include "platform/framework/param.h"

namespace qb {

// Registers the rectangle for clicks under the id; while the pointer is over
// it the window shows the pointing hand and, after a moment, the tooltip.
gui::Response clickable(Panel& panel, const gui::Rect& rect, gui::Id id, std::string_view tooltip);

// One whole change of the parameter as the host wants it from an editor:
// begin, the normalised value, end.
void send_gesture(fw::EditorContext& context, const fw::Param& param, float normalized);

}  // namespace qb
