#include "editor/scope_trace.h"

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
        const float v = trace[static_cast<std::size_t>(start + k)];
        // fmax and fmin let a NaN sample land on the edge instead of leaving
        // the strip.
        float y = centre_y - v * scale;
        y = std::fmax(y, bounds.min.y + 2.0f);
        y = std::fmin(y, bounds.max.y - 2.0f);
        points.push_back(gui::Vec2{x, y});
    }
    return points;
}

}  // namespace qb
