#pragma once
// The points of one scope trace across the scope strip.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/gui/geometry.h"

namespace qb {

// For each index of the window [start, end) of the trace, the point at
// x = k * 692 / 299 + 14 (k counted from the window's start) and
// y = centre_y - value * scale, held 2 points inside the bounds' top and
// bottom; a sample that is NaN or infinite is drawn on the centre line.
std::vector<gui::Vec2> scope_trace_points(std::span<const float> trace, std::uint64_t start, std::uint64_t end,
                                          float centre_y, float scale, const gui::Rect& bounds);

}  // namespace qb
