#pragma once
// The editor's two steps, as the framework runs them: the build step once per
// window opening, before its first frame, and the update step every frame.
#include "editor/draw_panel.h"
#include "editor/ui_state.h"
#include "platform/framework/editor_context.h"
#include "platform/gui/context.h"

namespace qb {

// Installs the fonts and the theme, starts the update check (once per
// process) and rasterises the logo into a new texture of this window.
void build_editor(gui::Context& gui, UiState& ui);

// Fills the window with the panel and draws the frame on it.
void update_editor(const DownTunerParams& params, const Scope& scope, gui::Context& gui, fw::EditorContext& context,
                   UiState& ui);

void panel_contents(const DownTunerParams& params, UiState& ui, const Scope& scope, fw::EditorContext& context,
                    Panel& panel);

}  // namespace qb
