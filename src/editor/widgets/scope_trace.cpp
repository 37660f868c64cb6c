#include "editor/widgets/scope_trace.h"

#include <cmath>

namespace qb {

std::vector<gui::Vec2> scope_trace_points(std::span<const float> trace, std::uint64_t start, std::uint64_t end,
                                          float centre_y, float scale, const gui::Rect& bounds) {
    std::vector<gui::Vec2> points;
    if (end <= start) return points;
    points.reserve(static_cast<std::size_t>(end - start));
    for (std::uint64_t k = 0; start + k < end && start + k < trace.size(); ++k) {
        float x = static_cast<float>(k) * 692.0f;
        x = x / 299.0f;
        x = x + 14.0f;
        // A sample that is not a number says nothing about the signal: it
        // sits on the centre line rather than at whichever edge a NaN
        // comparison or an infinity would send it to.
        const float raw = trace[static_cast<std::size_t>(start + k)];
        const float v = std::isfinite(raw) ? raw : 0.0f;
        // fmax and fmin keep whatever else comes out of the product (an
        // overflow to infinity) on the strip's edge.
        float y = centre_y - v * scale;
        y = std::fmax(y, bounds.min.y + 2.0f);
        y = std::fmin(y, bounds.max.y - 2.0f);
        points.push_back(gui::Vec2{x, y});
    }
    return points;
}

}  // namespace qb
