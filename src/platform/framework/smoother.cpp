#include "platform/framework/smoother.h"

#include <bit>
#include <cmath>

namespace qb::fw {

LinearSmoother::LinearSmoother(float ramp_ms, float initial)
    : ramp_ms_(ramp_ms), command_(pack({initial, 0, true})), last_jump_(pack({initial, 0, true})), current_(initial) {}

void LinearSmoother::set_sample_rate(float sample_rate) {
    const double steps = std::round(static_cast<double>(sample_rate) * ramp_ms_ / 1000.0);
    std::int32_t n = 0;
    if (std::isfinite(steps) && steps > 0.0) n = steps > 1.0e9 ? 1000000000 : static_cast<std::int32_t>(steps);
    // Published with the jump below, so the first glide after it sees the new length.
    ramp_steps_.store(n, std::memory_order_relaxed);
    jump_to_target();
}

void LinearSmoother::set_target(float target) { publish(target, false); }

void LinearSmoother::jump_to_target() { publish(0.0f, true); }

void LinearSmoother::publish(float glide_target, bool jump) {
    std::uint64_t old_word = command_.load(std::memory_order_relaxed);
    for (;;) {
        const Command old = unpack(old_word);
        // A jump lands on whatever target is in force when it goes in.
        const float target = jump ? old.target : glide_target;
        if (!jump && old.target == target) return;
        const std::uint64_t word = pack({target, old.serial + 1, jump});
        // Stored again on every attempt, so the serial it names is the one
        // that the successful attempt takes.
        if (jump) last_jump_.store(word, std::memory_order_release);
        if (command_.compare_exchange_weak(old_word, word, std::memory_order_release, std::memory_order_relaxed))
            return;
    }
}

float LinearSmoother::origin(const Command& c) const {
    if (jumps(c)) return c.target;
    // A jump published after the last command picked up and before this one
    // moved the value first. Serials wrap, so they are told apart by distance.
    const std::uint32_t seen = seen_serial_.load(std::memory_order_relaxed);
    const Command j = unpack(last_jump_.load(std::memory_order_acquire));
    const std::uint32_t to_jump = (j.serial - seen) & SERIAL_MASK;
    const std::uint32_t to_command = (c.serial - seen) & SERIAL_MASK;
    if (to_jump > 0 && to_jump < to_command) return j.target;
    return current_.load(std::memory_order_relaxed);
}

float LinearSmoother::target() const { return pending().target; }

float LinearSmoother::current() const {
    const Command c = pending();
    if (c.serial != seen_serial_.load(std::memory_order_relaxed)) return origin(c);
    return current_.load(std::memory_order_relaxed);
}

std::int32_t LinearSmoother::steps_left() const {
    const Command c = pending();
    if (c.serial != seen_serial_.load(std::memory_order_relaxed)) return jumps(c) ? 0 : ramp_steps();
    return steps_left_.load(std::memory_order_relaxed);
}

float LinearSmoother::advance(const Command& c) {
    float value = current_.load(std::memory_order_relaxed);
    std::int32_t left = steps_left_.load(std::memory_order_relaxed);
    if (c.serial != seen_serial_.load(std::memory_order_relaxed)) {
        value = origin(c);
        seen_serial_.store(c.serial, std::memory_order_relaxed);
        if (jumps(c)) {
            left = 0;
        } else {
            const std::int32_t n = ramp_steps();
            step_.store((c.target - value) / static_cast<float>(n), std::memory_order_relaxed);
            left = n;
        }
    }
    if (left <= 0) {
        value = c.target;
    } else {
        --left;
        value = left == 0 ? c.target : value + step_.load(std::memory_order_relaxed);
    }
    current_.store(value, std::memory_order_relaxed);
    steps_left_.store(left, std::memory_order_relaxed);
    return value;
}

}  // namespace qb::fw
