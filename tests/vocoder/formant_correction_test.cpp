#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vocoder/phase_vocoder.h"

namespace qb {
namespace {

TEST(VocoderFormant, GainFollowsTheEnvelopeAboveThe500HzFloorWithinItsLimit) {
    struct Case {
        float amount, hz, diff, gain;
    };
    // clang-format off
    const Case cases[] = {
        {1.0f, 300.0f, 0.5f, 1.0f},             // below the floor: untouched
        {1.0f, 500.0f, 0.5f, 1.0f},             // at the floor
        {1.0f, 750.0f, 0.5f, std::exp(0.25f)},  // half way up the fade-in
        {1.0f, 1000.0f, 0.5f, std::exp(0.5f)},  // full strength from 1 kHz
        {1.0f, 3000.0f, 2.0f, 2.5f},            // limited to 2.5 times up
        {1.0f, 3000.0f, -2.0f, 0.4f},           // and down
        {0.5f, 3000.0f, 0.5f, std::exp(0.25f)}, // scaled by the strength
        {0.0f, 3000.0f, 0.5f, 1.0f},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.amount << " " << c.hz << " Hz " << c.diff);
        EXPECT_NEAR(formant_gain(c.amount, c.hz, c.diff), c.gain, 1e-6f);
    }
}

TEST(VocoderFormant, StrengthGlidesOverTwoFramesEachWay) {
    PhaseVocoder v;  // 48 kHz: a hop of 2048, steps of 2048 / 2400
    v.reset();
    ASSERT_EQ(v.formant_amount, 0.0f);
    std::vector<float> seen;
    const auto run_frames = [&](int frames) {
        for (std::uint64_t i = 0; i < static_cast<std::uint64_t>(frames) * v.hop; ++i) {
            v.push_sample(0, 0.25f * std::sin(0.05f * static_cast<float>(i)));
            v.process_sample(0.8f);
        }
        seen.push_back(v.formant_amount);
    };
    v.formant_target = 1.0f;
    run_frames(1);
    run_frames(1);
    v.formant_target = 0.0f;
    run_frames(1);
    run_frames(1);
    const float step = 2048.0f / (48000.0f * 0.05f);
    EXPECT_EQ(seen, (std::vector<float>{step, 1.0f, 1.0f - step, 0.0f}));
    EXPECT_NEAR(step, 0.8533f, 1e-4f);
}

}  // namespace
}  // namespace qb
