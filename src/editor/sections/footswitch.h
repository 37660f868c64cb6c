#pragma once
// The FOOTSWITCH card: a round switch that engages or bypasses the effect,
// ringed in the accent and glowing while engaged, with ON or BYPASS beside it.
#include "editor/widgets/panel.h"
#include "platform/framework/editor_context.h"

namespace qb {

class DownTunerParams;

void draw_footswitch_card(Panel& panel, const DownTunerParams& params, fw::EditorContext& context);

}  // namespace qb
