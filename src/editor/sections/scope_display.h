#pragma once
// The scope strip: the newest input and output of the plug-in as two traces,
// held still by a trigger on the input's rising zero crossing and sized by an
// automatic gain that eases toward drawing the window's peak near the strip's
// edge.
#include <cstddef>
#include <span>

#include "editor/ui_state.h"
#include "editor/widgets/panel.h"

namespace qb {

class Scope;

// Below this peak the strip says there is no signal.
inline constexpr float SCOPE_SILENCE = 0.0001f;
// What changes in the strip while audio plays: all inside its outline, where
// nothing else of the window paints.
inline const gui::Rect SCOPE_REPAINT = gui::Rect::from_corners(11.0f, 51.0f, 709.0f, 83.0f);

// The first index of the window: the highest j in 1..399 where the input
// rises through zero (trace[j - 1] < 0 <= trace[j]), else 400. The trace
// holds TRACE_LEN points.
std::size_t scope_window_start(std::span<const float> in_trace);

// The largest magnitude of either trace over the window; samples that are
// not finite are left out, so a fault upstream cannot shrink the traces away.
float scope_peak(std::span<const float> in_trace, std::span<const float> out_trace, std::size_t start);

// The gain one frame later: 15 % of the way toward drawing the peak at 0.9 of
// the strip's half height, never toward more than 18.
float next_scope_gain(float gain, float peak);

// The display's step for one tick, which it takes whether or not the tick
// draws: reads the newest points of the scope into the traces, finds the
// window and eases the gain.
void step_scope(UiState& ui, const Scope& scope);

// Draws the strip; takes the tick's step first unless it was taken already.
// It is the strip's background, which never changes, and then its traces and
// labels over it.
void draw_scope(Panel& panel, UiState& ui, const Scope& scope);
void draw_scope_background(Panel& panel);
void draw_scope_traces(Panel& panel, UiState& ui, const Scope& scope);

}  // namespace qb
