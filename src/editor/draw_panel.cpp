#include "editor/draw_panel.h"

#include "editor/drop_knob.h"
#include "editor/fine_row.h"
#include "editor/footswitch.h"
#include "editor/header.h"
#include "editor/input_selector.h"
#include "editor/main_card.h"
#include "editor/mix_card.h"
#include "editor/mode_list.h"
#include "editor/scope_display.h"
#include "editor/tone_card.h"
#include "editor/version_line.h"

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
