#pragma once
#include <atomic>
#include <bit>
#include <cstdint>

namespace qb::fw {

// Moves linearly to a new target in a fixed number of equal steps, one step per
// request, landing exactly on the target.
//
// One thread steps it (the audio thread), while the host glue retargets it
// from any thread, also in the middle of a step. A retarget is therefore one
// 64-bit word, the target together with a serial number and whether to jump,
// published whole. The stepping thread notices a new serial at its next step
// and works out the glide from where it stands; the stepping state is its
// alone. Written field by field, a retarget could be read half-way: the new
// target with the old step count lands early, cutting the ramp short, or the
// old step heads for the new target.
//
// A glide that follows a jump the stepping thread has not reached yet (a
// state load, then an automation event before the next sample) must start
// where the jump puts the value, so the last jump is also kept by its serial.
class LinearSmoother {
  public:
    explicit LinearSmoother(float ramp_ms = 0.0f, float initial = 0.0f);

    // Fixes the ramp length for a sample rate and jumps to the target. The
    // length changes only at activation, while nothing steps; a state load
    // sets the same length again for its jump.
    void set_sample_rate(float sample_rate);
    // A glide from wherever the next step finds the value; a target already
    // in force leaves a glide under way as it is.
    void set_target(float target);
    void jump_to_target();
    // The stepping thread only. Inline for the settled case, which nearly
    // every sample is: no retarget since the last step and no glide left.
    float next() {
        const Command c = pending();
        if (c.serial == seen_serial_.load(std::memory_order_relaxed) &&
            steps_left_.load(std::memory_order_relaxed) <= 0) {
            // The last step stored this target as the value already.
            return c.target;
        }
        return advance(c);
    }

    float target() const;
    // What the next step starts from: the stepping state with a retarget that
    // it has not picked up yet already applied.
    float current() const;
    std::int32_t steps_left() const;
    std::int32_t ramp_steps() const { return ramp_steps_.load(std::memory_order_relaxed); }

  private:
    struct Command {
        float target = 0.0f;
        std::uint32_t serial = 0;
        bool jump = false;
    };
    // The high word holds the serial in its low 31 bits and the jump flag on top.
    static constexpr std::uint32_t JUMP_BIT = 0x80000000u;
    static constexpr std::uint32_t SERIAL_MASK = 0x7fffffffu;
    static std::uint64_t pack(const Command& c) {
        const std::uint32_t high = (c.serial & SERIAL_MASK) | (c.jump ? JUMP_BIT : 0u);
        return (static_cast<std::uint64_t>(high) << 32) | std::bit_cast<std::uint32_t>(c.target);
    }
    static Command unpack(std::uint64_t word) {
        const auto high = static_cast<std::uint32_t>(word >> 32);
        return {std::bit_cast<float>(static_cast<std::uint32_t>(word)), high & SERIAL_MASK, (high & JUMP_BIT) != 0};
    }
    // A fresh serial: a glide to glide_target, unless that target is already
    // in force, or a jump to the target in force.
    void publish(float glide_target, bool jump);
    Command pending() const { return unpack(command_.load(std::memory_order_acquire)); }
    // A step that picks up command c or moves along a glide.
    float advance(const Command& c);
    bool jumps(const Command& c) const { return c.jump || ramp_steps() <= 0; }
    // Where a command that the stepping thread has not picked up starts from.
    float origin(const Command& c) const;

    float ramp_ms_;
    std::atomic<std::int32_t> ramp_steps_{0};
    std::atomic<std::uint64_t> command_;
    // The last jump published, stored before its command.
    std::atomic<std::uint64_t> last_jump_;
    // The stepping thread's state; atomic only so that observers may look.
    std::atomic<std::uint32_t> seen_serial_{0};
    std::atomic<float> current_;
    std::atomic<float> step_{0.0f};
    std::atomic<std::int32_t> steps_left_{0};
};

}  // namespace qb::fw
