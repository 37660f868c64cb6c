#pragma once
// When the editor's picture changes, for the window that decides each tick
// whether to draw. Besides the input, which the window judges itself, the
// picture is drawn from the parameter values, the scope's rings and the
// update check's result. Only the scope strip changes on its own, while
// audio plays; it is the picture's live region, which the window can repaint
// alone.
#include "editor/ui_state.h"
#include "platform/gui/context.h"
#include "platform/window/frame_runner.h"

namespace qb {

class DownTunerParams;
class Scope;

// Once per tick, drawn or not: takes the scope display's step and compares
// what the picture is drawn from with what the last one was drawn from.
window::Picture watch_editor(const DownTunerParams& params, const Scope& scope, UiState& ui);

// The scope strip alone, as a whole frame paints it: what lies under its
// traces and never changes (the panel's fill behind the strip, the strip's
// background), then the traces and labels over it. The painter paints only
// inside the strip's region.
void paint_scope_underlay(gui::Context& gui, const gui::Painter& painter);
void update_scope_strip(gui::Context& gui, const gui::Painter& painter, const Scope& scope, UiState& ui);

}  // namespace qb
