// The Formant switch as the plug-in record drives it: which modes run the
// correction, and that it changes nothing audible before its start-up
// countdown has run out or once it has ramped out again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "lib/down_tuner.h"

namespace qb {
namespace {

constexpr std::uint32_t BLOCK = 64;

struct Tuner {
    std::unique_ptr<DownTuner> tuner = DownTuner::create();

    Tuner(EngineMode mode, bool formant) {
        tuner->params->mode.set_value(static_cast<float>(mode));
        tuner->params->drop.set_value(4.0f);  // -5 semitones
        tuner->params->formant.set_value(formant ? 1.0f : 0.0f);
        SetupContext setup;
        StreamConfig config;
        config.sample_rate = 48000.0f;
        tuner->initialize(AudioLayout{2, 2}, config, setup);
        tuner->params->set_sample_rate(48000.0f);
        tuner->reset();
    }

    // One block of two channels in place, starting at sample `at` of the material.
    void block(std::vector<float>& l, std::vector<float>& r, std::size_t at) {
        for (std::size_t i = 0; i < BLOCK; ++i) {
            const double t = static_cast<double>(at + i) / 48000.0;
            double v = 0.0;
            for (int h = 1; h <= 20; ++h) v += std::sin(2.0 * 3.141592653589793 * 110.0 * h * t) / h;
            l[i] = static_cast<float>(0.2 * v);
            r[i] = static_cast<float>(-0.15 * v);
        }
        float* ptrs[2] = {l.data(), r.data()};
        BlockContext ctx{};  // no latency reports: the mode never changes
        tuner->process(std::span<float* const>(ptrs, 2), BLOCK, ctx);
    }
};

TEST(FormantSwitch, LiveNeverRunsTheCorrection) {
    Tuner on(EngineMode::Live, true), off(EngineMode::Live, false);
    std::vector<float> l1(BLOCK), r1(BLOCK), l2(BLOCK), r2(BLOCK);
    for (std::size_t at = 0; at < 48000; at += BLOCK) {
        on.block(l1, r1, at);
        off.block(l2, r2, at);
        ASSERT_FALSE(on.tuner->shifter.formant_active);
        ASSERT_EQ(l1, l2) << at;
        ASSERT_EQ(r1, r2) << at;
    }
    EXPECT_EQ(on.tuner->vocoder.formant_target, 0.0f);
}

TEST(FormantSwitch, OutputIsThatOfFormantOffUntilTheCountdownEndsAndAgainOnceRampedOut) {
    struct Case {
        EngineMode mode;
        std::size_t same_until;  // samples bit-identical from the start
        std::size_t settle;      // after switching off, until bit-identical again
    };
    // Studio and Classic: the countdown, then a 960-sample ramp each way.
    // HQ starts at full strength; switching off takes two frames to ramp
    // down, and the last corrected frame leaves the output ring N later.
    const Case cases[] = {{EngineMode::Studio, 5551, 960 + BLOCK},
                          {EngineMode::Classic, 3919, 960 + BLOCK},
                          {EngineMode::HQ, 0, 3 * 2048 + 8192 + BLOCK}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Tuner on(c.mode, true), off(c.mode, false);
        std::vector<float> l1(BLOCK), r1(BLOCK), l2(BLOCK), r2(BLOCK);
        const std::size_t switch_off = 40000 - 40000 % BLOCK;
        std::size_t first_difference = SIZE_MAX, last_difference = 0;
        for (std::size_t at = 0; at < switch_off + 30000; at += BLOCK) {
            if (at == switch_off) on.tuner->params->formant.set_value(0.0f);
            on.block(l1, r1, at);
            off.block(l2, r2, at);
            for (std::size_t i = 0; i < BLOCK; ++i) {
                if (l1[i] != l2[i] || r1[i] != r2[i]) {
                    first_difference = std::min(first_difference, at + i);
                    last_difference = at + i;
                }
            }
        }
        EXPECT_GE(first_difference, c.same_until);
        EXPECT_LT(first_difference, c.same_until + 2048 + 8192);  // it does change the sound
        EXPECT_GE(last_difference, switch_off);
        EXPECT_LT(last_difference, switch_off + c.settle);
        EXPECT_FALSE(on.tuner->shifter.formant_active);
    }
}

}  // namespace
}  // namespace qb
