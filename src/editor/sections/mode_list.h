#pragma once
// The MODE card: the four modes as a list, each row with its delay, a
// tagline and a tooltip that says what the mode trades.
#include "editor/widgets/panel.h"
#include "platform/framework/editor_context.h"

namespace qb {

class DownTunerParams;

void draw_mode_card(Panel& panel, const DownTunerParams& params, fw::EditorContext& context);

}  // namespace qb
