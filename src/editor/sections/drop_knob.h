#pragma once
// The DROP card: a rotary selector of the interval with a ring of position
// dots, a clickable label at each of its eight positions, and the interval
// with the note that E becomes in its middle. The knob is absolute: dragged
// or clicked, it takes the position under the pointer's angle.
#include <array>
#include <cstdint>

#include "editor/ui_state.h"
#include "editor/widgets/panel.h"
#include "platform/framework/editor_context.h"

namespace qb {

class DownTunerParams;

inline constexpr std::array<const char*, 8> DROP_LABELS = {"-1", "-2", "-3", "-4", "-5", "-6", "-7", "OCT"};
// E lowered by each interval.
inline constexpr std::array<const char*, 8> DROP_NOTES = {"Eb", "D", "Db", "C", "B", "Bb", "A", "E"};

inline constexpr gui::Vec2 KNOB_CENTRE{360.0f, 220.0f};

// Where position k sits, clockwise from the lower left over three quarters
// of a turn, in radians from +x (clockwise on screen).
float drop_index_angle(std::int32_t k);

// The position a pointer at p points to. The gap at the bottom is split at
// straight down: its right half is the octave, its left half -1.
std::int32_t drop_index_at(gui::Vec2 p);

void draw_drop_card(Panel& panel, const DownTunerParams& params, UiState& ui, fw::EditorContext& context);

}  // namespace qb
