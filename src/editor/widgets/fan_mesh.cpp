#include "editor/widgets/fan_mesh.h"

namespace qb {

// Builds one triangle-fan mesh from coloured points, with the hub at index 0, every vertex at the
// painter's white_uv.
void paint_fan(const gui::Painter& painter, std::span<const FanPoint> points) {
    // Fewer than three points form no triangle.
    if (points.size() < 3) return;
    gui::Mesh mesh;
    mesh.vertices.reserve(points.size());
    for (const FanPoint& p : points) mesh.vertices.push_back(gui::Vertex{p.pos, painter.white_uv(), p.colour});
    const auto last = static_cast<std::uint32_t>(points.size() - 1);
    mesh.indices.reserve((points.size() - 2) * 3);
    for (std::uint32_t i = 1; i < last; ++i) mesh.indices.insert(mesh.indices.end(), {0, i, i + 1});
    painter.mesh(mesh);
}

}  // namespace qb
