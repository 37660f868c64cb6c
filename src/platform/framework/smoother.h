#pragma once
#include <atomic>
#include <cstdint>

namespace qb::fw {

// Moves linearly to a new target in a fixed number of equal steps, one step per
// request, landing exactly on the target. The host glue may retarget from any
// thread while the audio thread advances, so every field is an atomic cell.
class LinearSmoother {
  public:
    explicit LinearSmoother(float ramp_ms = 0.0f, float initial = 0.0f);

    // Fixes the ramp length for a sample rate and jumps to the target.
    void set_sample_rate(float sample_rate);
    void set_target(float target);
    void jump_to_target();
    float next();
    float target() const { return target_.load(std::memory_order_relaxed); }
    float current() const { return current_.load(std::memory_order_relaxed); }
    std::int32_t steps_left() const { return steps_left_.load(std::memory_order_relaxed); }
    std::int32_t ramp_steps() const { return ramp_steps_.load(std::memory_order_relaxed); }

  private:
    float ramp_ms_;
    std::atomic<float> current_;
    std::atomic<float> target_;
    std::atomic<float> step_{0.0f};
    std::atomic<std::int32_t> steps_left_{0};
    std::atomic<std::int32_t> ramp_steps_{0};
};

}  // namespace qb::fw
