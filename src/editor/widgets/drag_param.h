#pragma once
// The value-drag control behind the fine box and the low-cut row: dragged up
// or down it moves its parameter by DRAG_RANGE points per whole range, the
// wheel steps it, and a double-click puts the default back. A single click
// does nothing, so the first click of a double-click moves nothing either.
#include <string_view>

#include "editor/ui_state.h"
#include "editor/widgets/panel.h"
#include "platform/framework/editor_context.h"

namespace qb {

inline constexpr float DRAG_RANGE = 150.0f;

// Handles the control for this frame; the caller draws it from the result
// and attaches its tooltip. step: normalised units per wheel step.
gui::Response drag_param(Panel& panel, fw::EditorContext& context, const fw::Param& param, const gui::Rect& rect,
                         float step, std::string_view id, UiState& ui);

}  // namespace qb
