#pragma once
// One frame of the editor window: every section, composed over the panel that
// covers it.
#include "editor/ui_state.h"
#include "editor/widgets/panel.h"
#include "platform/framework/editor_context.h"

namespace qb {

class DownTunerParams;
class Scope;

// Every section of the window, in order, once per frame.
void draw_panel(Panel& panel, const DownTunerParams& params, UiState& ui, const Scope& scope,
                fw::EditorContext& context);

}  // namespace qb
