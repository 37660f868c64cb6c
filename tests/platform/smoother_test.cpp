// A smoother is stepped by the audio thread and retargeted from any thread,
// also in the middle of a step.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "platform/framework/smoother.h"

using namespace qb::fw;

namespace {

// A short ramp makes the end of a glide, where a torn retarget shows as a
// jump, come round often.
constexpr float RAMP_MS = 1.0f;
constexpr float RATE = 4000.0f;  // four steps per glide

}  // namespace

// Glides between 0 and 1 never move more than one full-range step per
// sample, whenever the retarget lands: a retarget read half-way (the new
// target with the old step count) would land early, a jump of up to the
// whole range.
TEST(LinearSmoother, RetargetsFromAnotherThreadArriveWhole) {
    LinearSmoother s(RAMP_MS, 0.0f);
    s.set_sample_rate(RATE);
    ASSERT_EQ(s.ramp_steps(), 4);
    const float largest_step = 1.0f / 4.0f * 1.0001f;

    std::atomic<bool> stop{false};
    std::atomic<long> retargets{0};
    std::thread retargeter([&] {
        for (unsigned i = 0; !stop.load(std::memory_order_relaxed); ++i) {
            s.set_target(static_cast<float>(i & 1u));
            retargets.fetch_add(1, std::memory_order_relaxed);
        }
    });
    float last = s.next();
    long jumps = 0;
    // Counted, not timed: however the two threads are scheduled, a hundred
    // thousand retargets land while the glides run.
    const long retargets_before = retargets.load(std::memory_order_relaxed);
    for (long n = 0; n < 100000 || retargets.load(std::memory_order_relaxed) - retargets_before < 100000; ++n) {
        const float v = s.next();
        if (!(v >= 0.0f && v <= 1.0f) || std::fabs(v - last) > largest_step) ++jumps;
        last = v;
    }
    stop.store(true);
    retargeter.join();
    EXPECT_EQ(jumps, 0);
}

// A glide set before the stepping thread reached a jump (a state load, then
// automation before the next sample) starts where the jump puts the value.
TEST(LinearSmoother, AGlideAfterAnUnreachedJumpStartsFromTheJump) {
    LinearSmoother s(RAMP_MS, 0.0f);
    s.set_sample_rate(RATE);
    s.set_target(1.0f);
    EXPECT_EQ(s.next(), 0.25f);  // gliding up from 0
    s.set_target(0.5f);
    s.jump_to_target();
    s.set_target(0.0f);
    EXPECT_EQ(s.current(), 0.5f);
    EXPECT_EQ(s.steps_left(), 4);
    EXPECT_EQ(s.next(), 0.375f);
    EXPECT_EQ(s.next(), 0.25f);
}

// Setting the target a glide is already heading for leaves it on its way
// instead of stretching it over a whole ramp again.
TEST(LinearSmoother, TheTargetInForceLeavesAGlideAsItIs) {
    LinearSmoother s(RAMP_MS, 0.0f);
    s.set_sample_rate(RATE);
    s.set_target(1.0f);
    s.next();
    s.next();
    s.set_target(1.0f);
    EXPECT_EQ(s.steps_left(), 2);
    EXPECT_EQ(s.next(), 0.75f);
    EXPECT_EQ(s.next(), 1.0f);
}
