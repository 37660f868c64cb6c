/*
 * Tests how SpliceShifter sets itself up for a channel count and sample rate and then for an
 * engine mode. They check the sizes of its rings and decimation, its defaults before configure,
 * every timing field per mode, and the reported latency. They also check that the dry path is the
 * input delayed by exactly that latency and that a mode switch keeps the history and the dry path.
 * Further cases cover when the formant path survives a switch, what reset keeps and clears, and
 * how the read heads restart after a switch. Every shifter is built through configured(), which
 * calls configure before apply_mode.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "dsp/splice_shifter.h"

namespace qb {
namespace {

// Builds a shifter the same way for every test: configure with the channel count and rate first,
// then apply_mode, which defaults to Studio.
std::unique_ptr<SpliceShifter> configured(std::uint64_t channels, float rate, EngineMode mode = EngineMode::Studio) {
    auto s = std::make_unique<SpliceShifter>();
    s->configure(channels, rate);
    s->apply_mode(mode);
    return s;
}

// One expected row per rate: ring is ring_mask + 1, decimated is decimated_mask + 1, and
// decimation is the factor between them.
struct RingCase {
    float rate;
    std::uint64_t ring;
    std::uint64_t decimation;
    std::uint64_t decimated;
};

// The ring doubles with each rate band (4096 at 22.05 kHz, 8192 at 44.1 and 48 kHz, up to 32768 at
// 192 kHz). The decimation doubles with it, so the decimated ring stays at 4096 in every case.
TEST(SpliceShifterConfig, RingAndDecimationSizesFollowTheRate) {
    // clang-format off
    const RingCase cases[] = {
        {22050.0f, 4096, 2, 4096},  {44100.0f, 8192, 4, 4096},   {48000.0f, 8192, 4, 4096},
        {96000.0f, 16384, 8, 4096}, {192000.0f, 32768, 16, 4096},
    };
    // clang-format on
    for (const RingCase& c : cases) {
        // The rate goes into the failure message so a failing row can be identified inside the
        // loop.
        SCOPED_TRACE(c.rate);
        auto s = configured(2, c.rate);
        EXPECT_EQ(s->ring_mask + 1, c.ring);
        EXPECT_EQ(s->decimation, c.decimation);
        EXPECT_EQ(s->decimated_mask + 1, c.decimated);
        EXPECT_EQ(s->decimated_ring.size(), c.decimated);
        // ASSERT rather than EXPECT, because the next lines index input_rings[1] and must not run
        // on a shorter vector.
        ASSERT_EQ(s->input_rings.size(), 2u);
        EXPECT_EQ(s->input_rings[1].size(), c.ring);
        EXPECT_EQ(s->residual_rings[0].size(), c.ring);
        EXPECT_EQ(s->mono_ring.size(), c.ring);
        EXPECT_EQ(s->coeff_history.size(), c.ring);
        // The search region and the fine scores hold two ring lengths, for example 16384 entries
        // at 48 kHz.
        EXPECT_EQ(s->search_region.size(), 2 * c.ring);
        EXPECT_EQ(s->fine_scores.size(), 2 * c.ring);
        // The write position starts one whole ring in (8192 at 48 kHz), not at zero.
        EXPECT_EQ(s->write_pos, c.ring);
    }
}

// A shifter that was never configured has no rings, a zero mask and a decimation of 1, yet its
// timing fields and filters already match what configure(48000) produces.
TEST(SpliceShifterConfig, CreationDefaultsAreThoseOf48kHz) {
    SpliceShifter created;
    EXPECT_TRUE(created.input_rings.empty());
    EXPECT_EQ(created.ring_mask, 0u);
    EXPECT_EQ(created.decimation, 1u);
    EXPECT_EQ(created.target_delay, 600.0);
    // The expected value is the single-precision product widened to double, so the exact
    // comparison matches bit for bit.
    EXPECT_EQ(created.min_delay, static_cast<double>(552.00006f));
    EXPECT_EQ(created.splice_check_period, 48u);
    EXPECT_EQ(created.formant_latency, 0u);
    EXPECT_FALSE(created.primed);
    EXPECT_EQ(created.detector.refractory, 2400u);

    // The literals follow the Biquad field order that expect_coeffs reads: a1, a2, b0, b1, b2. The
    // low-pass and high-pass share their feedback terms.
    const Biquad aa{-1.14298046f, 0.412801564f, 0.0674552694f, 0.134910539f, 0.0674552694f};
    const Biquad lp{-1.815341f, 0.831005573f, 0.0039161155f, 0.007832231f, 0.0039161155f};
    const Biquad hp{-1.815341f, 0.831005573f, 0.911586583f, -1.82317317f, 0.911586583f};
    // EXPECT_FLOAT_EQ tolerates a few ULPs against the written literals. The comparison after
    // configure below uses exact equality instead.
    const auto expect_coeffs = [](const char* filter, const Biquad& got, const Biquad& want) {
        SCOPED_TRACE(filter);
        EXPECT_FLOAT_EQ(got.a1, want.a1);
        EXPECT_FLOAT_EQ(got.a2, want.a2);
        EXPECT_FLOAT_EQ(got.b0, want.b0);
        EXPECT_FLOAT_EQ(got.b1, want.b1);
        EXPECT_FLOAT_EQ(got.b2, want.b2);
    };
    expect_coeffs("anti-alias", created.aa_coeffs, aa);
    expect_coeffs("crossover low-pass", created.xover_lp, lp);
    expect_coeffs("crossover high-pass", created.xover_hp, hp);
    // configure(48000) lands on the same filters.
    auto s = configured(2, 48000.0f);
    // Exact operator== comparison: configure(48000) has to reproduce the creation-time
    // coefficients to the bit, not just approximately.
    EXPECT_EQ(s->aa_coeffs, created.aa_coeffs);
    EXPECT_EQ(s->xover_lp, created.xover_lp);
    EXPECT_EQ(s->xover_hp, created.xover_hp);
}

// Every timing field of every mode, from the table's milliseconds: each
// product is taken in single precision (11.5 ms at 48 kHz is 552.00006, not
// 552), whole counts are truncated, and the formant latency is half the LPC
// frame (1022 samples at 48 kHz, 939 at 44.1 kHz).
TEST(SpliceShifterConfig, EveryTimingFieldPerModeAndRate) {
    // Classic's correlation threshold is infinite in both rate rows, where the other modes use
    // 0.98.
    constexpr float INF = std::numeric_limits<float>::infinity();
    // One row per mode. Doubles are written from float literals so each expected value carries the
    // same single-precision rounding as the code under test.
    struct Timing {
        EngineMode mode;
        bool compensated;
        double target, min_delay, max_delay, min_jump;
        std::uint64_t period, ncc;
        double pre_roll, jump_tolerance, onset_hold, search_margin, search_span;
        float corr_threshold;
        std::uint32_t exponent;
        float min_xf, max_xf, onset_xf, onset_min_corr;
        bool windowed, sinc, onsets;
        std::uint64_t formant_latency;
    };
    // Each rate lists all four modes in the order Studio, HQ, Live, Classic.
    struct RateCase {
        float rate;
        Timing modes[4];
    };
    // clang-format off
    const RateCase cases[] = {
        {48000.0f,
         {{EngineMode::Studio, true, 600, 552.00006f, 2880, 120.00001f, 48, 480, 192.00002f, 48.000004f, 96.00001f,
           288, 288, 0.98f, 8, 1152, 1152, 144, 0.8f, true, true, true, 511},
          {EngineMode::HQ, true, 600, 552.00006f, 2880, 120.00001f, 48, 480, 192.00002f, 48.000004f, 96.00001f, 288,
           288, 0.98f, 8, 1152, 1152, 144, 0.8f, true, true, true, 511},
          {EngineMode::Live, false, 0, 3, 1680, 120.00001f, 48, 960, 72, 48.000004f, 96.00001f, 288, 288, 0.98f, 2,
           144, 576, 72, 0.8f, false, false, true, 0},
          {EngineMode::Classic, false, 0, 3, 1440, 720, 48, 720, 72, 48.000004f, 96.00001f, 288, 288, INF, 2, 720,
           720, 72, 0.8f, false, false, false, 0}}},
        {44100.0f,
         {{EngineMode::Studio, true, 551.25f, 507.15005f, 2646, 110.25001f, 44, 441, 176.40001f, 44.100002f,
           88.200005f, 264.6f, 264.6f, 0.98f, 8, 1058.4f, 1058.4f, 132.3f, 0.8f, true, true, true, 469},
          {EngineMode::HQ, true, 551.25f, 507.15005f, 2646, 110.25001f, 44, 441, 176.40001f, 44.100002f, 88.200005f,
           264.6f, 264.6f, 0.98f, 8, 1058.4f, 1058.4f, 132.3f, 0.8f, true, true, true, 469},
          {EngineMode::Live, false, 0, 3, 1543.5f, 110.25001f, 44, 882, 66.15f, 44.100002f, 88.200005f, 264.6f,
           264.6f, 0.98f, 2, 132.3f, 529.2f, 66.15f, 0.8f, false, false, true, 0},
          {EngineMode::Classic, false, 0, 3, 1323, 661.5f, 44, 661, 66.15f, 44.100002f, 88.200005f, 264.6f, 264.6f,
           INF, 2, 661.5f, 661.5f, 66.15f, 0.8f, false, false, false, 0}}},
    };
    // clang-format on
    for (const RateCase& rc : cases) {
        // Each mode gets a freshly configured shifter, so no field can carry over from an earlier
        // mode in this loop.
        for (const Timing& e : rc.modes) {
            SCOPED_TRACE(testing::Message() << rc.rate << " Hz, mode " << static_cast<int>(e.mode));
            auto s = configured(2, rc.rate, e.mode);
            EXPECT_EQ(s->latency_compensated, e.compensated);
            EXPECT_EQ(s->target_delay, e.target);
            EXPECT_EQ(s->min_delay, e.min_delay);
            EXPECT_EQ(s->max_delay, e.max_delay);
            EXPECT_EQ(s->min_jump, e.min_jump);
            EXPECT_EQ(s->splice_check_period, e.period);
            EXPECT_EQ(s->ncc_length, e.ncc);
            EXPECT_EQ(s->pre_roll, e.pre_roll);
            EXPECT_EQ(s->jump_tolerance, e.jump_tolerance);
            EXPECT_EQ(s->onset_hold, e.onset_hold);
            EXPECT_EQ(s->search_margin, e.search_margin);
            EXPECT_EQ(s->search_span, e.search_span);
            EXPECT_EQ(s->corr_threshold, e.corr_threshold);
            EXPECT_EQ(s->threshold_exponent, e.exponent);
            EXPECT_EQ(s->min_crossfade, e.min_xf);
            EXPECT_EQ(s->max_crossfade, e.max_xf);
            EXPECT_EQ(s->onset_crossfade, e.onset_xf);
            EXPECT_EQ(s->onset_min_corr, e.onset_min_corr);
            EXPECT_EQ(s->windowed_ncc, e.windowed);
            EXPECT_EQ(s->sinc_interp, e.sinc);
            EXPECT_EQ(s->onset_splicing, e.onsets);
            EXPECT_EQ(s->formant_latency, e.formant_latency);
            // Both read heads start at min_delay after apply_mode: 552.00006 in Studio/HQ and 3 in
            // Live/Classic at 48 kHz.
            EXPECT_EQ(s->delay_a, e.min_delay);
            EXPECT_EQ(s->delay_b, e.min_delay);
        }
    }
}

// Studio and HQ report 12.5 ms rounded to whole samples (44.1 kHz: 551.25 gives 551; 96 kHz:
// 1200). Live and Classic share a shorter latency that the table lists per rate.
TEST(SpliceShifterConfig, LatencyPerModeAndRate) {
    struct Case {
        float rate;
        std::uint32_t studio, live;
    };
    // 12.5 ms at 88.2 kHz is 1102.5 samples: halves round away from zero.
    const Case cases[] = {{44100.0f, 551, 69}, {48000.0f, 600, 75}, {88200.0f, 1103, 135}, {96000.0f, 1200, 147}};
    // One instance per rate walks through Studio, HQ, Live and Classic, so the latency must follow
    // apply_mode without another configure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        auto s = configured(2, c.rate);
        EXPECT_EQ(s->latency(), c.studio);
        s->apply_mode(EngineMode::HQ);
        EXPECT_EQ(s->latency(), c.studio);
        s->apply_mode(EngineMode::Live);
        EXPECT_EQ(s->latency(), c.live);
        s->apply_mode(EngineMode::Classic);
        EXPECT_EQ(s->latency(), c.live);
    }
}

// In every mode the dry output is the input delayed by exactly latency() samples, and zero before
// that. The right channel is fed the negated signal to show each channel keeps its own history.
TEST(SpliceShifterConfig, DryPathIsTheInputExactlyOneLatencyLate) {
    for (EngineMode mode : {EngineMode::Studio, EngineMode::Live, EngineMode::Classic, EngineMode::HQ}) {
        SCOPED_TRACE(static_cast<int>(mode));
        auto s = configured(2, 44100.0f, mode);
        const std::uint32_t lat = s->latency();
        std::vector<float> in(3 * 8192);
        // The phase i*i mod 100003 makes the signal change irregularly from sample to sample, so a
        // dry path one sample early or late would not match.
        for (std::size_t i = 0; i < in.size(); ++i) in[i] = std::sin(0.001f * static_cast<float>(i * i % 100003));
        for (std::size_t i = 0; i < in.size(); ++i) {
            const WetDry l = s->process_channel(0, in[i]);
            const WetDry r = s->process_channel(1, -in[i]);
            const float expect = i >= lat ? in[i - lat] : 0.0f;
            ASSERT_EQ(l.dry, expect) << i;
            ASSERT_EQ(r.dry, -expect) << i;
            // One control step after both channels of each sample, at ratio 0.8.
            s->control_step(0.8f);
        }
    }
}

TEST(SpliceShifterConfig, DryPathFollowsEveryModeChange) {
    // A switch keeps the history, so the dry path reads at the new mode's
    // latency from the very next sample.
    auto s = configured(1, 48000.0f, EngineMode::Studio);
    // The steps alternate between the two latency groups (600 and 75 at 48 kHz), so every switch
    // changes the delay.
    const std::pair<EngineMode, std::uint32_t> steps[] = {
        {EngineMode::Studio, 600}, {EngineMode::Live, 75}, {EngineMode::HQ, 600}, {EngineMode::Classic, 75}};
    std::size_t i = 0;
    for (const auto& [mode, lat] : steps) {
        SCOPED_TRACE(static_cast<int>(mode));
        s->apply_mode(mode);
        ASSERT_EQ(s->latency(), lat);
        // Each step runs 1000 samples and i carries on across steps. Because the input is i + 1,
        // the dry output names the sample it reads: at i = 1000 in Live it must be 926.
        for (const std::size_t end = i + 1000; i < end; ++i) {
            const float dry = s->process_channel(0, static_cast<float>(i + 1)).dry;
            ASSERT_EQ(dry, i >= lat ? static_cast<float>(i + 1 - lat) : 0.0f) << i;
            s->control_step(0.8f);
        }
    }
}

// The pairs that keep the formant path (Studio to HQ, Live to Classic) share a formant_latency in
// the timing table (511 or 0 at 48 kHz). A switch across the groups turns it off and zeroes its
// mix.
TEST(SpliceShifterConfig, FormantPathSurvivesOnlyModeChangesThatKeepItsDelay) {
    struct Case {
        EngineMode from, to;
        bool keeps;
    };
    const Case cases[] = {{EngineMode::Studio, EngineMode::HQ, true},
                          {EngineMode::Live, EngineMode::Classic, true},
                          {EngineMode::Studio, EngineMode::Classic, false},
                          {EngineMode::Classic, EngineMode::HQ, false}};
    for (const Case& c : cases) {
        auto s = configured(1, 48000.0f, c.from);
        // The formant state is set directly, as if it were running, before the switch.
        s->formant_active = true;
        s->formant_mix = 0.5f;
        s->apply_mode(c.to);
        EXPECT_EQ(s->formant_active, c.keeps);
        EXPECT_EQ(s->formant_mix, c.keeps ? 0.5f : 0.0f);
    }
}

TEST(SpliceShifterConfig, ResetKeepsSettingsAndClearsHistory) {
    auto s = configured(2, 48000.0f, EngineMode::Live);
    s->primed = true;
    s->formant_target = 1.0f;
    // 5000 samples in Live at ratio 0.7 move head A away from its 3-sample start, so the check
    // after reset shows a real return.
    for (int i = 0; i < 5000; ++i) {
        s->process_channel(0, 0.5f);
        s->process_channel(1, 0.25f);
        s->control_step(0.7f);
    }
    EXPECT_GT(s->delay_a, 3.0);
    // Reset keeps primed, formant_target, the mode's timings and the last ratio (0.7). It puts
    // head A back to min_delay and the write position back to one ring length, and clears the last
    // onset and the rings.
    s->reset();
    EXPECT_TRUE(s->primed);
    EXPECT_EQ(s->formant_target, 1.0f);
    EXPECT_EQ(s->max_delay, 1680.0);
    EXPECT_EQ(s->ratio, 0.7f);
    EXPECT_EQ(s->delay_a, 3.0);
    EXPECT_EQ(s->write_pos, 8192u);
    EXPECT_FALSE(s->last_onset.has_value());
    for (float v : s->input_rings[0]) ASSERT_EQ(v, 0.0f);
    for (float v : s->mono_ring) ASSERT_EQ(v, 0.0f);
}

TEST(SpliceShifterConfig, ModeChangeKeepsTheHistoryAndRestartsTheHeads) {
    auto s = configured(1, 48000.0f, EngineMode::Studio);
    // An impulse, then silence: after switching to Classic head A sits at 3
    // samples and plays the impulse when it is 3 samples old.
    s->process_channel(0, 1.0f);
    // A ratio of 1.0 keeps the heads unshifted, so the impulse should come out unchanged.
    s->control_step(1.0f);
    // The switch keeps the impulse already written but moves head A to Classic's 3-sample minimum.
    s->apply_mode(EngineMode::Classic);
    EXPECT_EQ(s->delay_a, 3.0);
    float heard = 0.0f;
    // On the third silent sample the impulse, written one call earlier, is 3 samples old, so that
    // output is the one compared.
    for (int i = 1; i <= 3; ++i) {
        heard = s->process_channel(0, 0.0f).wet;
        s->control_step(1.0f);
    }
    EXPECT_FLOAT_EQ(heard, 1.0f);
}

}  // namespace
}  // namespace qb
