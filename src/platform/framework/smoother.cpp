#include "platform/framework/smoother.h"

#include <cmath>

namespace qb::fw {

LinearSmoother::LinearSmoother(float ramp_ms, float initial)
    : ramp_ms_(ramp_ms), current_(initial), target_(initial) {}

void LinearSmoother::set_sample_rate(float sample_rate) {
    const double steps = std::round(static_cast<double>(sample_rate) * ramp_ms_ / 1000.0);
    std::int32_t n = 0;
    if (std::isfinite(steps) && steps > 0.0) n = steps > 1.0e9 ? 1000000000 : static_cast<std::int32_t>(steps);
    ramp_steps_.store(n, std::memory_order_relaxed);
    jump_to_target();
}

void LinearSmoother::set_target(float target) {
    const std::int32_t n = ramp_steps_.load(std::memory_order_relaxed);
    target_.store(target, std::memory_order_relaxed);
    if (n <= 0) {
        current_.store(target, std::memory_order_relaxed);
        steps_left_.store(0, std::memory_order_relaxed);
        return;
    }
    const float from = current_.load(std::memory_order_relaxed);
    step_.store((target - from) / static_cast<float>(n), std::memory_order_relaxed);
    steps_left_.store(n, std::memory_order_relaxed);
}

void LinearSmoother::jump_to_target() {
    current_.store(target_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    steps_left_.store(0, std::memory_order_relaxed);
}

float LinearSmoother::next() {
    const float target = target_.load(std::memory_order_relaxed);
    std::int32_t left = steps_left_.load(std::memory_order_relaxed);
    if (left <= 0) {
        current_.store(target, std::memory_order_relaxed);
        return target;
    }
    --left;
    const float value = left == 0 ? target
                                  : current_.load(std::memory_order_relaxed) + step_.load(std::memory_order_relaxed);
    current_.store(value, std::memory_order_relaxed);
    steps_left_.store(left, std::memory_order_relaxed);
    return value;
}

}  // namespace qb::fw
