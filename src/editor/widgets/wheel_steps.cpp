#include "editor/widgets/wheel_steps.h"

#include <cmath>
#include <limits>

namespace qb {

std::int32_t wheel_steps(gui::Vec2 raw_scroll_delta, float& wheel_remainder) {
    const float s = raw_scroll_delta.x + raw_scroll_delta.y + wheel_remainder;
    // A remainder that is not a number would swallow every later step.
    if (!std::isfinite(s)) {
        wheel_remainder = 0.0f;
        return 0;
    }
    const float q = std::trunc(s / WHEEL_STEP);
    wheel_remainder = s - WHEEL_STEP * q;
    constexpr float LIMIT = 2147483648.0f;
    if (q >= LIMIT) return std::numeric_limits<std::int32_t>::max();
    if (q <= -LIMIT) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(q);
}

}  // namespace qb
