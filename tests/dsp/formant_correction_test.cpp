#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "base/convert.h"
#include "formant/correction_limiter.h"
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

// Where test signals start: past every mode's countdown and ramp.
constexpr std::size_t LEAD = 9600;

// Karplus-Strong notes near G3 (245-sample loop at 48 kHz), each excited by a
// fresh burst of white noise and dying by 60 dB within 40 ms, one every
// 0.4 s from LEAD on, each scaled to peak at `peak`: short, bright plucks
// whose attacks carry most of their energy above the crossover.
constexpr std::size_t PLUCK_PERIOD = 245;
constexpr std::size_t PLUCK_SPACING = 19200;
constexpr std::size_t PLUCKS = 8;

std::vector<float> pluck_train(float peak) {
    std::vector<float> x(LEAD + PLUCKS * PLUCK_SPACING, 0.0f);
    // Loop gain for -60 dB in 40 ms at 196 loops a second.
    const double loss = std::pow(10.0, -3.0 / (0.04 * 48000.0 / PLUCK_PERIOD));
    std::uint32_t state = 2024;
    for (std::size_t k = 0; k < PLUCKS; ++k) {
        const std::size_t onset = LEAD + k * PLUCK_SPACING;
        std::vector<double> y(PLUCK_SPACING, 0.0);
        double top = 0.0;
        for (std::size_t i = 0; i < y.size(); ++i) {
            double v = 0.0;
            if (i < PLUCK_PERIOD) {
                state = state * 1664525u + 1013904223u;
                v = static_cast<double>(state >> 8) / 16777216.0 - 0.5;
            }
            if (i > PLUCK_PERIOD) v += loss * 0.5 * (y[i - PLUCK_PERIOD] + y[i - PLUCK_PERIOD - 1]);
            y[i] = v;
            top = std::max(top, std::fabs(v));
        }
        for (std::size_t i = 0; i < y.size(); ++i) x[onset + i] = static_cast<float>(y[i] * peak / top);
    }
    return x;
}

// The channel part as written for one channel at a time: whitening inside
// the channel's own call, its own residual ring, then the recolouring, the
// crossover and the limiter, which measures the corrected high band against
// the plain one. The shifter runs all channels at once; each must come out
// the same to the bit.
struct PerChannelReference {
    std::vector<std::vector<float>> residual;
    std::vector<LatticeState> analysis, synthesis;
    std::vector<std::array<BiquadState, 6>> xover;  // low band, corrected high band, plain high band
    std::vector<std::array<float, 2>> levels;       // corrected and plain high band

    explicit PerChannelReference(const SpliceShifter& s)
        : residual(s.input_rings.size(), std::vector<float>(s.ring_mask + 1, 0.0f)),
          analysis(s.input_rings.size()),
          synthesis(s.input_rings.size()),
          xover(s.input_rings.size()),
          levels(s.input_rings.size()) {}

    void clear_states() {
        for (auto& a : analysis) a = {};
        for (auto& a : synthesis) a = {};
        for (auto& x : xover) x = {};
        for (auto& l : levels) l = {};
    }

    // The corrected and the plain shifted sample, after the shifter's
    // process_channel for channel c of this sample.
    std::array<float, 2> wet(const SpliceShifter& s, std::size_t c) {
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
        float plain_hp = s.xover_hp.step(xover[c][4], g);
        plain_hp = s.xover_hp.step(xover[c][5], plain_hp);
        const float release = correction_limiter_release(s.sample_rate);
        levels[c][0] = follow_peak(levels[c][0], hp, release);
        levels[c][1] = follow_peak(levels[c][1], plain_hp, release);
        const float limited = hp * correction_gain(levels[c][0], levels[c][1]);
        return {g + (lp + limited - g) * s.formant_mix, g};
    }
};

TEST(FormantCorrection, EveryChannelGetsExactlyItsOwnCorrection) {
    // Bright plucks on top from LEAD on, which the band's limiter holds, by
    // a different gain in each channel.
    const std::vector<float> plucks = pluck_train(0.5f);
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
            std::array<float, 2> x = stereo_sample(i);
            x[0] += plucks[i];
            x[1] -= 0.6f * plucks[i];
            for (std::size_t c = 0; c < 2; ++c) {
                const float wet = s->process_channel(c, x[c]).wet;
                if (s->formant_active) {
                    const std::array<float, 2> want = ref.wet(*s, c);
                    ASSERT_EQ(wet, want[0]) << "sample " << i << " channel " << c;
                    ASSERT_EQ(s->uncorrected(c), want[1]) << "sample " << i << " channel " << c;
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

// One NaN or infinity reaching the shifter (the plug-in clears such samples
// before, but the engine does not rely on it) is heard while the heads read
// past it, as without the correction, and then the correction plays on:
// nothing of it stays in a lattice, the crossover or the limiter, and the
// other channel of the pair never notices.
TEST(FormantCorrection, ANonFiniteSampleIsHeardOnlyWhileThePlainPathHearsIt) {
    const std::size_t at = 12000;
    for (EngineMode mode : {EngineMode::Studio, EngineMode::Classic}) {
        for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(mode) << " " << bad);
            auto plain = make_shifter(2, 48000.0f, mode);
            auto s = make_shifter(2, 48000.0f, mode);
            s->formant_target = 1.0f;
            std::size_t plain_heard = 0, heard = 0;  // the last non-finite sample of channel 0
            double differs = 0.0;
            for (std::size_t i = 0; i < 30000; ++i) {
                std::array<float, 2> x = stereo_sample(i);
                if (i == at) x[0] = bad;
                const float want = plain->process_channel(0, x[0]).wet;
                plain->process_channel(1, x[1]);
                const float got = s->process_channel(0, x[0]).wet;
                ASSERT_TRUE(std::isfinite(s->process_channel(1, x[1]).wet)) << i;
                if (!std::isfinite(want)) plain_heard = i;
                if (!std::isfinite(got)) heard = i;
                if (i >= 25000) differs = std::max(differs, static_cast<double>(std::fabs(got - want)));
                plain->control_step(0.85f);
                s->control_step(0.85f);
            }
            ASSERT_GT(plain_heard, at);
            EXPECT_GT(heard, at);
            EXPECT_LE(heard, plain_heard);
            EXPECT_EQ(s->formant_mix, 1.0f);
            EXPECT_GT(differs, 1e-3);  // still correcting
        }
    }
}

// Onsets where the whitening and the recolouring disagree: the envelope
// changes faster than one analysis follows it. Each signal holds several
// onsets, SEGMENT apart from LEAD on.
constexpr std::size_t SEGMENT = 14400;
constexpr std::size_t ONSETS = 4;

// Plucked notes, each ringing into the next, peaking near 0.6: a bright
// attack, the higher harmonics dying faster, as a guitar's string does.
std::vector<float> plucks() {
    std::vector<float> x(LEAD + ONSETS * SEGMENT, 0.0f);
    const double notes[ONSETS] = {82.41, 220.0, 146.83, 329.63};
    for (std::size_t k = 0; k < ONSETS; ++k) {
        const std::size_t onset = LEAD + k * SEGMENT;
        for (std::size_t i = onset; i < x.size(); ++i) {
            const double t = static_cast<double>(i - onset) / 48000.0;
            double v = 0.0;
            for (int h = 1; h <= 12; ++h) {
                const double f = notes[k] * h * (1.0 + 0.0004 * h * h);
                v += std::sin(2.0 * std::numbers::pi * f * t) * std::exp(-t * (2.0 + 1.5 * h)) / h;
            }
            x[i] += static_cast<float>(0.25 * v);
        }
    }
    return x;
}

// A 0.8 sine that steps between 2.5 and 5 kHz, phase continuous.
std::vector<float> sine_steps() {
    std::vector<float> x(LEAD + ONSETS * SEGMENT);
    double phase = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const bool high = i >= LEAD && (i - LEAD) / SEGMENT % 2 == 0;
        phase += 2.0 * std::numbers::pi * (high ? 5000.0 : 2500.0) / 48000.0;
        x[i] = static_cast<float>(0.8 * std::sin(phase));
    }
    return x;
}

// 40 ms bursts of white noise out of silence, peaking near 0.5.
std::vector<float> noise_bursts() {
    std::vector<float> x(LEAD + ONSETS * SEGMENT, 0.0f);
    std::uint32_t state = 12345;
    for (std::size_t k = 0; k < ONSETS; ++k) {
        for (std::size_t i = LEAD + k * SEGMENT; i < LEAD + k * SEGMENT + 1920; ++i) {
            state = state * 1664525u + 1013904223u;
            x[i] = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
        }
    }
    return x;
}

// Where the envelope changes faster than the analysis follows, whitening and
// recolouring disagree, and the corrected high band used to jump by up to
// 20 times for 15 to 25 ms. Each onset's peak with the correction is held
// against its peak without: plucked notes may barely change and must not
// clip where they did not; a sine that jumps between 2.5 and 5 kHz, the
// hardest case, stays within the 2.5 times the vocoder allows; noise, nearly
// all high band, within the limiter's bound on that band plus what the low
// band adds.
TEST(FormantCorrection, OnsetsPeakNoHigherThanWithoutIt) {
    struct Onset {
        const char* name;
        std::vector<float> signal;
        double limit;      // worst peak with the correction over the peak without, per onset
        bool never_clips;  // with the correction, nothing above full scale
    };
    const Onset onsets[] = {{"pluck", plucks(), 1.3, true},
                            {"sine 2.5<->5k", sine_steps(), 2.5, false},
                            {"noise burst", noise_bursts(), 2.0, false}};
    const int drops[] = {1, 2, 3, 4, 5, 6, 7, 12};
    std::printf("worst peak ratio per onset, formant on / off, by semitones down\n");
    for (const Onset& o : onsets) {
        for (EngineMode mode : {EngineMode::Studio, EngineMode::Classic}) {
            std::printf("  %-14s %-8s", o.name, mode == EngineMode::Studio ? "Studio" : "Classic");
            for (int drop : drops) {
                SCOPED_TRACE(testing::Message() << o.name << " mode " << static_cast<int>(mode) << " drop " << drop);
                const float ratio = std::exp2(-static_cast<float>(drop) / 12.0f);
                auto off = make_shifter(1, 48000.0f, mode);
                auto on = make_shifter(1, 48000.0f, mode);
                on->formant_target = 1.0f;
                const Rendered a = render(*off, o.signal, ratio);
                const Rendered b = render(*on, o.signal, ratio);
                ASSERT_EQ(on->formant_mix, 1.0f);
                double worst = 0.0;
                float peak_on = 0.0f;
                for (std::size_t k = 0; k < ONSETS; ++k) {
                    float pa = 0.0f, pb = 0.0f;
                    for (std::size_t i = LEAD + k * SEGMENT; i < LEAD + (k + 1) * SEGMENT; ++i) {
                        pa = std::fmax(pa, std::fabs(a.wet[i]));
                        pb = std::fmax(pb, std::fabs(b.wet[i]));
                    }
                    worst = std::max(worst, static_cast<double>(pb) / pa);
                    peak_on = std::fmax(peak_on, pb);
                }
                std::printf(" %d:%5.2f", drop, worst);
                EXPECT_LE(worst, o.limit);
                if (o.never_clips) {
                    EXPECT_LE(peak_on, 1.0f);
                }
            }
            std::printf("\n");
        }
    }
}

}  // namespace
}  // namespace qb::test
