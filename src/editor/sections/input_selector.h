#pragma once
// The INPUT card: a four-way segmented selector for which channels feed the
// shifter.
#include "editor/widgets/panel.h"
#include "platform/framework/editor_context.h"

namespace qb {

class DownTunerParams;

void draw_input_card(Panel& panel, const DownTunerParams& params, fw::EditorContext& context);

}  // namespace qb
