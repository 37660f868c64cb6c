#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// The plug-in bounds the corrected output against the uncorrected one, which
// the vocoder gives beside it: the output of a vocoder without the
// correction, to the rounding of their sums, on each channel. Wherever it
// says the output carries no correction the output is that one to the bit,
// so nothing it leaves unbounded was corrected.
TEST(VocoderFormant, GivesTheUncorrectedOutputWhileItsOutputCarriesTheCorrection) {
    PhaseVocoder on, off;
    on.configure(2, 48000.0f);
    off.configure(2, 48000.0f);
    on.formant_target = 1.0f;
    on.reset();  // at full strength from the first frame
    const std::uint64_t n = on.fft_size;
    const std::uint64_t switch_off = 6 * n;
    std::uint64_t corrected = 0, last_corrected = 0;
    float largest_change = 0.0f;
    for (std::uint64_t i = 0; i < switch_off + 3 * n; ++i) {
        if (i == switch_off) on.formant_target = 0.0f;
        // Two different chords of bright partials.
        const float t = static_cast<float>(i) / 48000.0f;
        float x[2] = {0.0f, 0.0f};
        for (int h = 1; h <= 30; ++h) {
            x[0] += 0.4f / static_cast<float>(h) * std::sin(6.2831853f * 110.0f * static_cast<float>(h) * t);
            x[1] += 0.3f / static_cast<float>(h) * std::sin(6.2831853f * 146.83f * static_cast<float>(h) * t + 0.3f);
        }
        const bool carries = on.carries_correction();
        for (std::size_t c = 0; c < 2; ++c) {
            const float want = off.push_sample(c, x[c]).wet;
            const float got = on.push_sample(c, x[c]).wet;
            if (carries) {
                ASSERT_NEAR(on.take_uncorrected(c, got), want, 1e-5f) << i;
                largest_change = std::max(largest_change, std::fabs(got - want));
            } else {
                ASSERT_EQ(got, want) << i;
            }
        }
        corrected += carries ? 1 : 0;
        if (carries) last_corrected = i;
        on.process_sample(0.5f);
        off.process_sample(0.5f);
    }
    EXPECT_GT(largest_change, 0.05f);  // the correction was heard
    EXPECT_GT(corrected, switch_off - n);
    // The last corrected frame, two frames into the ramp down, leaves the
    // output N samples after it began.
    EXPECT_LT(last_corrected, switch_off + 3 * on.hop + n);
}

}  // namespace
}  // namespace qb
