/*
 * Samples a circular arc by stepping the angle linearly from a0 to a1, giving n + 1 points with
 * both ends included.
 */
#include "editor/widgets/arc_points.h"

#include <cmath>

namespace qb {

std::vector<gui::Vec2> arc_points(gui::Vec2 centre, float radius, float a0, float a1, int n) {
    std::vector<gui::Vec2> points;
    // A count below 1 gives no points, which also keeps n from being zero in the division below.
    if (n < 1) return points;
    points.reserve(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const float a = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(n);
        points.push_back(gui::Vec2{centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
    }
    return points;
}

}  // namespace qb
