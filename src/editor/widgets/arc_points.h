#pragma once
// The points of a circular arc for a polyline: n + 1 of them, both ends
// included, evenly spread in angle from a0 to a1 (radians from +x, clockwise
// on screen).
#include <vector>

#include "platform/gui/geometry.h"

namespace qb {

std::vector<gui::Vec2> arc_points(gui::Vec2 centre, float radius, float a0, float a1, int n);

}  // namespace qb
