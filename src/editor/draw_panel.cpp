#include "editor/draw_panel.h"

#include "editor/sections/drop_knob.h"
#include "editor/sections/fine_row.h"
#include "editor/sections/footswitch.h"
#include "editor/sections/header.h"
#include "editor/sections/input_selector.h"
#include "editor/sections/main_card.h"
#include "editor/sections/mix_card.h"
#include "editor/sections/mode_list.h"
#include "editor/sections/scope_display.h"
#include "editor/sections/tone_card.h"
#include "editor/sections/version_line.h"

namespace qb {

// Top to bottom, left to right: what is painted later lies on top, and the
// controls registered later win the pointer where they overlap.
void draw_panel(Panel& panel, const DownTunerParams& params, UiState& ui, const Scope& scope,
                fw::EditorContext& context) {
    ui.sent.settle();
    draw_header(panel, ui);
    draw_mode_badge(panel, params);
    draw_scope(panel, ui, scope);
    draw_main_card(panel);
    draw_input_card(panel, params, context);
    draw_mode_card(panel, params, context);
    draw_drop_card(panel, params, ui, context);
    draw_fine_row(panel, params, ui, context);
    draw_mix_card(panel, params, ui, context);
    draw_tone_card(panel, params, ui, context);
    draw_footswitch_card(panel, params, context);
    version_line(panel);
}

}  // namespace qb
