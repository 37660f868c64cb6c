#pragma once
// The INPUT card: a four-way segmented selector for which channels feed the
// shifter.
#include "editor/draw_panel.h"

namespace qb {

void draw_input_card(Panel& panel, const DownTunerParams& params, fw::EditorContext& context);

}  // namespace qb
