#pragma once
// One frame of the editor window, drawn and handled over the panel that
// covers it.
#include "editor/ui_state.h"
#include "platform/framework/editor_context.h"
#include "platform/gui/context.h"

namespace qb {

class DownTunerParams;
class Scope;

// The frame's panel: the toolkit context (interaction, input, fonts, URL
// opening) and the painter of the window's layer.
struct Panel {
    gui::Context& gui;
    gui::Painter painter;
};

inline constexpr gui::Colour PANEL_FILL = gui::Colour::rgb(11, 10, 16);

// Every section of the window, in order, once per frame.
void draw_panel(Panel& panel, const DownTunerParams& params, UiState& ui, const Scope& scope,
                fw::EditorContext& context);

}  // namespace qb
