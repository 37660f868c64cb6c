#pragma once
// A card: a rounded rectangle filled with a vertical two-colour gradient, as
// one mesh of a centre vertex and four nine-point corner arcs, each vertex
// coloured for its own height.
#include "platform/gui/painter.h"

namespace qb {

gui::Mesh card_mesh(const gui::Rect& rect, gui::Colour top, gui::Colour bottom, float radius, gui::Vec2 white_uv);

inline void card(const gui::Painter& painter, const gui::Rect& rect, gui::Colour top, gui::Colour bottom,
                 float radius) {
    painter.mesh(card_mesh(rect, top, bottom, radius, painter.white_uv()));
}

}  // namespace qb
