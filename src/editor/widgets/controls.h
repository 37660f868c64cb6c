#pragma once
// What the editor's controls share: the cursor and the tooltip while
// hovered, and the gestures by which a change reaches the host.
#include <string_view>

#include "editor/ui_state.h"
#include "editor/widgets/panel.h"
#include "platform/framework/editor_context.h"
#include "platform/framework/param.h"

namespace qb {

// While the pointer is over the control the window shows the cursor shape
// and, after a moment, the tooltip (none when it is empty).
void hover_feedback(Panel& panel, const gui::Response& response, fw::CursorIcon cursor, std::string_view tooltip);

// Registers the rectangle for clicks under the id, with the pointing hand and
// the tooltip while hovered.
gui::Response clickable(Panel& panel, const gui::Rect& rect, gui::Id id, std::string_view tooltip);

// One whole change of the parameter as the host wants it from an editor:
// begin, the normalised value, end.
void send_gesture(fw::EditorContext& context, const fw::Param& param, float normalized);

// A value inside an open gesture, remembered as the start of the next
// relative step of that parameter (SentValues).
void send_value(fw::EditorContext& context, UiState& ui, const fw::Param& param, float normalized);

// begin, send_value, end.
void send_edit(fw::EditorContext& context, UiState& ui, const fw::Param& param, float normalized);

}  // namespace qb
