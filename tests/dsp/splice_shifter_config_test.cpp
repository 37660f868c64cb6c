#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

#include "dsp/splice_shifter.h"

namespace qb {
namespace {

std::unique_ptr<SpliceShifter> configured(std::uint64_t channels, float rate, EngineMode mode = EngineMode::Studio) {
    auto s = std::make_unique<SpliceShifter>();
    s->configure(channels, rate);
    s->apply_mode(mode);
    return s;
}

struct RingCase {
    float rate;
    std::uint64_t ring;
    std::uint64_t decimation;
    std::uint64_t decimated;
};

TEST(SpliceShifterConfig, RingAndDecimationSizesFollowTheRate) {
    const RingCase cases[] = {
        {22050.0f, 4096, 2, 4096},  {44100.0f, 8192, 4, 4096},   {48000.0f, 8192, 4, 4096},
        {96000.0f, 16384, 8, 4096}, {192000.0f, 32768, 16, 4096},
    };
    for (const RingCase& c : cases) {
        SCOPED_TRACE(c.rate);
        auto s = configured(2, c.rate);
        EXPECT_EQ(s->ring_mask + 1, c.ring);
        EXPECT_EQ(s->decimation, c.decimation);
        EXPECT_EQ(s->decimated_mask + 1, c.decimated);
        EXPECT_EQ(s->decimated_ring.size(), c.decimated);
        ASSERT_EQ(s->input_rings.size(), 2u);
        EXPECT_EQ(s->input_rings[1].size(), c.ring);
        EXPECT_EQ(s->residual_rings[0].size(), c.ring);
        EXPECT_EQ(s->mono_ring.size(), c.ring);
        EXPECT_EQ(s->coeff_history.size(), c.ring);
        EXPECT_EQ(s->search_region.size(), 2 * c.ring);
        EXPECT_EQ(s->fine_scores.size(), 2 * c.ring);
        EXPECT_EQ(s->write_pos, c.ring);
    }
}

TEST(SpliceShifterConfig, CreationDefaultsAreThoseOf48kHz) {
    SpliceShifter created;
    EXPECT_TRUE(created.input_rings.empty());
    EXPECT_EQ(created.ring_mask, 0u);
    EXPECT_EQ(created.decimation, 1u);
    EXPECT_EQ(created.target_delay, 600.0);
    EXPECT_EQ(created.min_delay, static_cast<double>(552.00006f));
    EXPECT_EQ(created.splice_check_period, 48u);
    EXPECT_EQ(created.formant_latency, 0u);
    EXPECT_FALSE(created.primed);
    EXPECT_EQ(created.detector.refractory, 2400u);

    const BiquadCoeffs aa{-1.14298046f, 0.412801564f, 0.0674552694f, 0.134910539f, 0.0674552694f};
    const BiquadCoeffs lp{-1.815341f, 0.831005573f, 0.0039161155f, 0.007832231f, 0.0039161155f};
    const BiquadCoeffs hp{-1.815341f, 0.831005573f, 0.911586583f, -1.82317317f, 0.911586583f};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(created.aa_coeffs[i], aa[i]) << i;
        EXPECT_FLOAT_EQ(created.xover_lp[i], lp[i]) << i;
        EXPECT_FLOAT_EQ(created.xover_hp[i], hp[i]) << i;
    }
    // configure(48000) lands on the same filters.
    auto s = configured(2, 48000.0f);
    EXPECT_EQ(s->aa_coeffs, created.aa_coeffs);
    EXPECT_EQ(s->xover_lp, created.xover_lp);
    EXPECT_EQ(s->xover_hp, created.xover_hp);
}

TEST(SpliceShifterConfig, TimingsPerModeAt48kHz) {
    struct Expect {
        EngineMode mode;
        double min_delay, max_delay, min_jump, pre_roll;
        std::uint64_t ncc;
        float min_xf, max_xf, onset_xf;
        std::uint64_t formant_latency;
        bool compensated, sinc, onsets;
    };
    const Expect cases[] = {
        {EngineMode::Studio, 552.00006f, 2880, 120.00001f, 192.00002f, 480, 1152, 1152, 144, 511, true, true, true},
        {EngineMode::HQ, 552.00006f, 2880, 120.00001f, 192.00002f, 480, 1152, 1152, 144, 511, true, true, true},
        {EngineMode::Live, 3, 1680, 120.00001f, 72, 960, 144, 576, 72, 0, false, false, true},
        {EngineMode::Classic, 3, 1440, 720, 72, 720, 720, 720, 72, 0, false, false, false},
    };
    for (const Expect& e : cases) {
        SCOPED_TRACE(static_cast<int>(e.mode));
        auto s = configured(2, 48000.0f, e.mode);
        EXPECT_EQ(s->min_delay, e.min_delay);
        EXPECT_EQ(s->max_delay, e.max_delay);
        EXPECT_EQ(s->min_jump, e.min_jump);
        EXPECT_EQ(s->pre_roll, e.pre_roll);
        EXPECT_EQ(s->ncc_length, e.ncc);
        EXPECT_EQ(s->min_crossfade, e.min_xf);
        EXPECT_EQ(s->max_crossfade, e.max_xf);
        EXPECT_EQ(s->onset_crossfade, e.onset_xf);
        EXPECT_EQ(s->formant_latency, e.formant_latency);
        EXPECT_EQ(s->latency_compensated, e.compensated);
        EXPECT_EQ(s->sinc_interp, e.sinc);
        EXPECT_EQ(s->windowed_ncc, e.sinc);
        EXPECT_EQ(s->onset_splicing, e.onsets);
        EXPECT_EQ(s->splice_check_period, 48u);
        EXPECT_EQ(s->jump_tolerance, static_cast<double>(48.000004f));
        EXPECT_EQ(s->onset_hold, static_cast<double>(96.00001f));
        EXPECT_EQ(s->search_margin, 288.0);
        EXPECT_EQ(s->delay_a, e.min_delay);
        EXPECT_EQ(s->delay_b, e.min_delay);
    }
    auto classic = configured(2, 48000.0f, EngineMode::Classic);
    EXPECT_TRUE(std::isinf(classic->corr_threshold));
    EXPECT_EQ(classic->threshold_exponent, 2u);
}

TEST(SpliceShifterConfig, LatencyPerModeAndRate) {
    struct Case {
        float rate;
        std::uint32_t studio, live;
    };
    // 12.5 ms at 88.2 kHz is 1102.5 samples: halves round away from zero.
    const Case cases[] = {{44100.0f, 551, 69}, {48000.0f, 600, 75}, {88200.0f, 1103, 135}, {96000.0f, 1200, 147}};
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

TEST(SpliceShifterConfig, DryPathIsTheInputExactlyOneLatencyLate) {
    for (EngineMode mode : {EngineMode::Studio, EngineMode::Live, EngineMode::Classic, EngineMode::HQ}) {
        SCOPED_TRACE(static_cast<int>(mode));
        auto s = configured(2, 44100.0f, mode);
        const std::uint32_t lat = s->latency();
        std::vector<float> in(3 * 8192);
        for (std::size_t i = 0; i < in.size(); ++i) in[i] = std::sin(0.001f * static_cast<float>(i * i % 100003));
        for (std::size_t i = 0; i < in.size(); ++i) {
            const WetDry l = s->process_channel(0, in[i]);
            const WetDry r = s->process_channel(1, -in[i]);
            const float expect = i >= lat ? in[i - lat] : 0.0f;
            ASSERT_EQ(l.dry, expect) << i;
            ASSERT_EQ(r.dry, -expect) << i;
            s->control_step(0.8f);
        }
    }
}

TEST(SpliceShifterConfig, DryPathFollowsEveryModeChange) {
    // A switch keeps the history, so the dry path reads at the new mode's
    // latency from the very next sample.
    auto s = configured(1, 48000.0f, EngineMode::Studio);
    const std::pair<EngineMode, std::uint32_t> steps[] = {
        {EngineMode::Studio, 600}, {EngineMode::Live, 75}, {EngineMode::HQ, 600}, {EngineMode::Classic, 75}};
    std::size_t i = 0;
    for (const auto& [mode, lat] : steps) {
        SCOPED_TRACE(static_cast<int>(mode));
        s->apply_mode(mode);
        ASSERT_EQ(s->latency(), lat);
        for (const std::size_t end = i + 1000; i < end; ++i) {
            const float dry = s->process_channel(0, static_cast<float>(i + 1)).dry;
            ASSERT_EQ(dry, i >= lat ? static_cast<float>(i + 1 - lat) : 0.0f) << i;
            s->control_step(0.8f);
        }
    }
}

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
    for (int i = 0; i < 5000; ++i) {
        s->process_channel(0, 0.5f);
        s->process_channel(1, 0.25f);
        s->control_step(0.7f);
    }
    EXPECT_GT(s->delay_a, 3.0);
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
    s->control_step(1.0f);
    s->apply_mode(EngineMode::Classic);
    EXPECT_EQ(s->delay_a, 3.0);
    float heard = 0.0f;
    for (int i = 1; i <= 3; ++i) {
        heard = s->process_channel(0, 0.0f).wet;
        s->control_step(1.0f);
    }
    EXPECT_FLOAT_EQ(heard, 1.0f);
}

}  // namespace
}  // namespace qb
