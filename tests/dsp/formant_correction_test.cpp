#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "base/convert.h"
#include "formant/lpc_lattice.h"
#include "signal_helpers.h"

namespace qb::test {
namespace {

// Two different guitar-like channels: a few partials and a little noise, so
// the analyser finds an envelope and the splice search finds splices.
std::array<float, 2> stereo_sample(std::size_t i) {
    const double t = static_cast<double>(i) / 48000.0;
    double l = 0.0, r = 0.0;
    for (int h = 1; h <= 8; ++h) {
        l += std::sin(2.0 * std::numbers::pi * 146.83 * h * t) / h;
        r += std::sin(2.0 * std::numbers::pi * 196.0 * h * t + h) / (h * h);
    }
    const double n = std::sin(static_cast<double>(i) * 12.9898) * 43758.5453;
    const double noise = n - std::floor(n) - 0.5;
    return {static_cast<float>(0.2 * l + 0.02 * noise), static_cast<float>(0.3 * r - 0.02 * noise)};
}

// The channel part as written for one channel at a time: whitening inside
// the channel's own call, its own residual ring, then the recolouring and the
// crossover. The shifter runs all channels at once; each must come out the
// same to the bit.
struct PerChannelReference {
    std::vector<std::vector<float>> residual;
    std::vector<LatticeState> analysis, synthesis;
    std::vector<std::array<BiquadState, 4>> xover;

    explicit PerChannelReference(const SpliceShifter& s)
        : residual(s.input_rings.size(), std::vector<float>(s.ring_mask + 1, 0.0f)),
          analysis(s.input_rings.size()),
          synthesis(s.input_rings.size()),
          xover(s.input_rings.size()) {}

    void clear_states() {
        for (auto& a : analysis) a = {};
        for (auto& a : synthesis) a = {};
        for (auto& x : xover) x = {};
    }

    // After the shifter's process_channel for channel c of this sample.
    float wet(const SpliceShifter& s, std::size_t c) {
        const std::uint64_t p = (s.write_pos - s.formant_latency) & s.ring_mask;
        residual[c][p] = lattice_whiten(s.formant_analyzer.coeffs, analysis[c], s.input_rings[c][p]);
        const float r = s.read_heads(residual[c]);
        const std::uint64_t head = round_half_away_u64(s.delay_a);
        const float y = lattice_colour(s.coeff_history[(s.write_pos - head) & s.ring_mask], synthesis[c], r);
        const float g = s.read_heads(s.input_rings[c]);
        float lp = s.xover_lp.step(xover[c][0], g);
        lp = s.xover_lp.step(xover[c][1], lp);
        float hp = s.xover_hp.step(xover[c][2], y);
        hp = s.xover_hp.step(xover[c][3], hp);
        return g + (lp + hp - g) * s.formant_mix;
    }
};

TEST(FormantCorrection, EveryChannelGetsExactlyItsOwnCorrection) {
    for (EngineMode mode : {EngineMode::Studio, EngineMode::Classic}) {
        SCOPED_TRACE(static_cast<int>(mode));
        auto s = make_shifter(2, 48000.0f, mode);
        s->formant_target = 1.0f;
        PerChannelReference ref(*s);
        bool was_active = false;
        std::size_t crossfaded = 0;
        for (std::size_t i = 0; i < 20000; ++i) {
            if (s->formant_active && !was_active) ref.clear_states();
            was_active = s->formant_active;
            crossfaded += s->crossfading ? 1 : 0;
            const std::array<float, 2> x = stereo_sample(i);
            for (std::size_t c = 0; c < 2; ++c) {
                const float wet = s->process_channel(c, x[c]).wet;
                if (s->formant_active) {
                    ASSERT_EQ(wet, ref.wet(*s, c)) << "sample " << i << " channel " << c;
                }
            }
            s->control_step(0.8f);
        }
        EXPECT_EQ(s->formant_mix, 1.0f);
        EXPECT_GT(crossfaded, 1000u);  // the heads spliced on the way
        for (std::size_t c = 0; c < 2; ++c) EXPECT_EQ(s->residual_rings[c], ref.residual[c]);
    }
}

TEST(FormantCorrection, FlatEnvelopePassesTheCrossoverAtUnitGain) {
    // With every coefficient 0 both lattices pass their input, so the path is
    // the plain shifted signal through the crossover, whose two bands sum to
    // unity at every frequency.
    for (EngineMode mode : {EngineMode::Studio, EngineMode::Classic}) {
        for (double hz : {200.0, 1000.0, 4000.0}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(mode) << " " << hz << " Hz");
            const std::vector<float> in = sine(hz, 48000.0, 24000, 0.5);
            auto off = make_shifter(1, 48000.0f, mode);
            auto on = make_shifter(1, 48000.0f, mode);
            on->formant_target = 1.0f;
            on->formant_analyzer.countdown = std::numeric_limits<std::uint64_t>::max();  // never analyses
            const Rendered a = render(*off, in, 1.0f);
            const Rendered b = render(*on, in, 1.0f);
            ASSERT_EQ(on->formant_mix, 1.0f);
            double ea = 0.0, eb = 0.0;
            for (std::size_t i = 12000; i < in.size(); ++i) {
                ea += static_cast<double>(a.wet[i]) * a.wet[i];
                eb += static_cast<double>(b.wet[i]) * b.wet[i];
            }
            EXPECT_NEAR(10.0 * std::log10(eb / ea), 0.0, 0.02);
        }
    }
}

struct StartCase {
    EngineMode mode;
    std::uint64_t countdown;  // at 48 kHz: the farthest reach of the mode plus one LPC frame
};

TEST(FormantCorrection, StartsAfterItsCountdownRampsIn20MsAndOutAgainBitExact) {
    for (const StartCase c : {StartCase{EngineMode::Studio, 5550}, StartCase{EngineMode::Classic, 3918}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        auto plain = make_shifter(2, 48000.0f, c.mode);
        auto s = make_shifter(2, 48000.0f, c.mode);
        s->formant_target = 1.0f;
        const std::size_t off_at = 12000;
        std::size_t first_rise = 0, full = 0, stopped = 0;
        bool differed = false;
        for (std::size_t i = 0; i < 16000; ++i) {
            if (i == off_at) s->formant_target = 0.0f;
            const std::array<float, 2> x = stereo_sample(i);
            for (std::size_t ch = 0; ch < 2; ++ch) {
                const float want = plain->process_channel(ch, x[ch]).wet;
                const float got = s->process_channel(ch, x[ch]).wet;
                if (s->formant_mix == 0.0f) {
                    ASSERT_EQ(got, want) << i;  // while the mix is 0 the output is the plain one
                } else {
                    differed = differed || got != want;
                }
            }
            plain->control_step(0.85f);
            s->control_step(0.85f);
            if (i == 0) {
                EXPECT_EQ(s->formant_start_countdown, c.countdown - 1);
            }
            if (first_rise == 0 && s->formant_mix > 0.0f) first_rise = i + 1;
            if (full == 0 && s->formant_mix == 1.0f) full = i + 1;
            if (i >= off_at && stopped == 0 && !s->formant_active) stopped = i + 1;
        }
        EXPECT_TRUE(differed);
        // The first control step switches the path on and counts the first
        // of its countdown; the mix rises in the step after the last one.
        EXPECT_EQ(first_rise, c.countdown + 1);
        EXPECT_NEAR(static_cast<double>(full - first_rise), 959.0, 1.0);
        EXPECT_NEAR(static_cast<double>(stopped - off_at), 960.0, 1.0);
    }
}

TEST(FormantCorrection, SwitchingOnAgainRestartsTheCountdownFromCleanStates) {
    auto s = make_shifter(2, 48000.0f, EngineMode::Studio);
    s->formant_target = 1.0f;
    std::size_t i = 0;
    const auto run = [&](std::size_t n) {
        for (const std::size_t end = i + n; i < end; ++i) {
            const std::array<float, 2> x = stereo_sample(i);
            s->process_channel(0, x[0]);
            s->process_channel(1, x[1]);
            s->control_step(0.85f);
        }
    };
    run(8000);
    s->formant_target = 0.0f;
    run(2000);
    ASSERT_FALSE(s->formant_active);
    s->formant_target = 1.0f;
    run(1);
    EXPECT_TRUE(s->formant_active);
    EXPECT_EQ(s->formant_start_countdown, 5549u);
    EXPECT_EQ(s->formant_mix, 0.0f);
    for (const ChannelFormantState& st : s->channel_formant) {
        for (const auto& v : st.synthesis_state) ASSERT_EQ(v[0], 0.0f);
        for (const auto& v : st.xover_state) ASSERT_EQ(v[1], 0.0f);
    }
}

TEST(FormantCorrection, ModeChangesKeepThePathOnlyWhereItsDelayStays) {
    struct Case {
        EngineMode to;
        bool keeps;
        std::uint64_t new_countdown;  // after the next control step, when restarted
    };
    for (const Case c : {Case{EngineMode::HQ, true, 0}, Case{EngineMode::Classic, false, 3917}}) {
        SCOPED_TRACE(static_cast<int>(c.to));
        auto s = make_shifter(1, 48000.0f, EngineMode::Studio);
        s->formant_target = 1.0f;
        const std::vector<float> in = sine(700.0, 48000.0, 8000, 0.4);
        render(*s, in, 0.85f);
        ASSERT_EQ(s->formant_mix, 1.0f);
        s->apply_mode(c.to);
        EXPECT_EQ(s->formant_active, c.keeps);
        EXPECT_EQ(s->formant_mix, c.keeps ? 1.0f : 0.0f);
        s->process_channel(0, 0.1f);
        s->control_step(0.85f);
        EXPECT_TRUE(s->formant_active);
        EXPECT_EQ(s->formant_start_countdown, c.new_countdown);
        EXPECT_EQ(s->formant_latency, c.keeps ? 511u : 0u);
    }
}

}  // namespace
}  // namespace qb::test
