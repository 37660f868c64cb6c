#pragma once
// The FINE row at the foot of the DROP card: a value box for the offset in
// cents on top of the drop (dragged, scrolled, double-clicked back to 0), a
// one-cent button on each side, and a bar that grows from the centre toward
// the offset's side.
#include "editor/ui_state.h"
#include "editor/widgets/panel.h"
#include "platform/framework/editor_context.h"

namespace qb {

class DownTunerParams;

void draw_fine_row(Panel& panel, const DownTunerParams& params, UiState& ui, fw::EditorContext& context);

}  // namespace qb
