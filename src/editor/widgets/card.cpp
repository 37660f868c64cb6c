/*
 * Builds a rounded-rectangle gradient card as one triangle fan. The fan has a centre vertex and 36
 * rim vertices from four quarter-circle arcs of nine points each. Every vertex is coloured by
 * interpolating top to bottom at its own height.
 */
#include "editor/widgets/card.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qb {
namespace {

std::uint8_t channel(std::uint8_t top, std::uint8_t bottom, float t) {
    const float v = static_cast<float>(top) + (static_cast<float>(bottom) - static_cast<float>(top)) * t;
    return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f));
}

}  // namespace

gui::Mesh card_mesh(const gui::Rect& rect, gui::Colour top, gui::Colour bottom, float radius, gui::Vec2 white_uv) {
    const float x0 = rect.min.x, y0 = rect.min.y, x1 = rect.max.x, y1 = rect.max.y;
    const float h = y1 - y0;
    auto colour_at = [&](float y) {
        // fmax first: a card of no height gives t = 0 rather than NaN.
        const float t = std::fmin(std::fmax((y - y0) / h, 0.0f), 1.0f);
        return gui::Colour{channel(top.r, bottom.r, t), channel(top.g, bottom.g, t), channel(top.b, bottom.b, t), 255};
    };
    gui::Mesh mesh;
    // 1 centre vertex plus 4 arcs × 9 points gives 37 vertices.
    mesh.vertices.reserve(37);
    const gui::Vec2 centre{(x0 + x1) / 2.0f, (y0 + y1) / 2.0f};
    mesh.vertices.push_back(gui::Vertex{centre, white_uv, colour_at(centre.y)});

    constexpr float pi = std::numbers::pi_v<float>;
    // Clockwise on screen from the bottom right: each arc runs a quarter turn.
    const struct {
        float cx, cy, a0;
    } corners[4] = {
        {x1 - radius, y1 - radius, 0.0f},
        {x0 + radius, y1 - radius, pi / 2.0f},
        {x0 + radius, y0 + radius, pi},
        {x1 - radius, y0 + radius, 3.0f * pi / 2.0f},
    };
    for (const auto& c : corners) {
        for (int i = 0; i <= 8; ++i) {
            // i runs from 0 to 8 in steps of pi/16, so each arc spans pi/2. One arc's last point
            // and the next arc's first point share an angle but not a centre, so the fan triangle
            // between them forms a straight edge.
            const float a = c.a0 + static_cast<float>(i) * pi / 16.0f;
            const gui::Vec2 p{c.cx + radius * std::cos(a), c.cy + radius * std::sin(a)};
            mesh.vertices.push_back(gui::Vertex{p, white_uv, colour_at(p.y)});
        }
    }
    mesh.indices.reserve(36 * 3);
    // Vertices 1..36 are the rim in order, and (0, i, i + 1) for i = 1..35 plus (0, 36, 1) closes
    // the fan back to the first rim point: 36 triangles in all.
    for (std::uint32_t i = 1; i <= 35; ++i) mesh.indices.insert(mesh.indices.end(), {0, i, i + 1});
    mesh.indices.insert(mesh.indices.end(), {0, 36, 1});
    return mesh;
}

}  // namespace qb
