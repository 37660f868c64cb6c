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

// Scope points drawn per frame, out of the TRACE_LEN kept.
inline constexpr std::size_t SCOPE_WINDOW = 300;
// Below this peak the strip says there is no signal.
inline constexpr float SCOPE_SILENCE = 0.0001f;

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

// Reads the newest points of the scope into the traces and draws the strip.
void draw_scope(Panel& panel, UiState& ui, const Scope& scope);

}  // namespace qb
