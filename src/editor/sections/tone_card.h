#pragma once
// The TONE card: the FORMANT switch row, off and locked in Live, where the
// engine has no formant correction, and the LOW CUT row, dragged and scrolled
// like the fine box, with a small bar and its frequency or OFF.
#include "editor/ui_state.h"
#include "editor/widgets/panel.h"
#include "platform/framework/editor_context.h"

namespace qb {

class DownTunerParams;

void draw_tone_card(Panel& panel, const DownTunerParams& params, UiState& ui, fw::EditorContext& context);

}  // namespace qb
