#pragma once
// The mouse wheel as every wheel-driven control of the editor reads it: one
// step per WHEEL_STEP points of scroll, with what is left over kept in one
// remainder that all of them share. A trackpad's small movements thus add up,
// and distance left over from one control is spent by the next one hovered.
#include <cstdint>

#include "platform/gui/geometry.h"

namespace qb {

inline constexpr float WHEEL_STEP = 40.0f;

// The frame's raw scroll distance (across and down summed) plus the
// remainder, in whole steps toward zero; the remainder keeps the rest, with
// its sign. Positive scroll raises the value.
std::int32_t wheel_steps(gui::Vec2 raw_scroll_delta, float& wheel_remainder);

}  // namespace qb
