#pragma once
// The MIX card: the dry/shifted balance as a percentage and a horizontal
// slider whose thumb centre follows the pointer, stepped by the wheel and
// reset to fully shifted by a double-click.
#include "editor/ui_state.h"
#include "editor/widgets/panel.h"
#include "platform/framework/editor_context.h"

namespace qb {

class DownTunerParams;

void draw_mix_card(Panel& panel, const DownTunerParams& params, UiState& ui, fw::EditorContext& context);

}  // namespace qb
