#pragma once
// A triangle fan as one mesh: the first point is the hub and every triangle
// is (hub, i, i + 1) over the points after it, each point with its own
// colour, blended across the triangles. The shaded discs, the knob's cap and
// the slider's quads are drawn with it.
#include <span>

#include "platform/gui/painter.h"

namespace qb {

struct FanPoint {
    gui::Vec2 pos;
    gui::Colour colour;
};

void paint_fan(const gui::Painter& painter, std::span<const FanPoint> points);

// The four corners in order as the fan (0,1,2), (0,2,3).
inline void paint_quad(const gui::Painter& painter, const FanPoint (&corners)[4]) {
    paint_fan(painter, std::span<const FanPoint>(corners, 4));
}

}  // namespace qb
