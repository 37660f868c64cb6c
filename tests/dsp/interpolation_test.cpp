/*
 * Checks the interpolation table and the functions that turn a write position and a fractional
 * delay into ring taps. Each table row is a kernel for one sub-sample phase: the rows must sum to
 * one, mirror each other and match a Kaiser-windowed sinc. interpolation_taps picks a start index
 * and weights, 16 sinc taps or 4 cubic ones, and read_taps applies them through a ring mask. The
 * last test checks that the shifter's read_heads weights the two heads by their gains only during
 * a crossfade.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "dsp/interpolation.h"
#include "dsp/splice_shifter.h"

namespace qb {
namespace {

TEST(Interpolation, KaiserRowsSumToOneAndMirror) {
    const InterpolationTable table;
    for (std::size_t p = 0; p <= INTERP_PHASES; ++p) {
        double sum = 0.0;
        for (float w : table.rows[p]) sum += w;
        EXPECT_NEAR(sum, 1.0, 1e-6) << p;
        for (std::size_t i = 0; i < INTERP_TAPS; ++i) {
            // Row p read forwards must equal row 128 - p read backwards, so a fraction of p/128
            // and one of (128 - p)/128 use the same kernel reversed.
            ASSERT_NEAR(table.rows[p][i], table.rows[INTERP_PHASES - p][INTERP_TAPS - 1 - i], 1e-7) << p << " " << i;
        }
    }
    // Row 0 is a unit impulse on tap 7 and row 128 is one on tap 8, one sample further along.
    EXPECT_EQ(table.rows[0][7], 1.0f);
    EXPECT_EQ(table.rows[128][8], 1.0f);
    for (std::size_t i = 0; i < INTERP_TAPS; ++i) {
        if (i != 7) {
            EXPECT_LT(std::fabs(table.rows[0][i]), 1e-16f) << i;
        }
    }
}

// An interior row against the windowed sinc worked out here: a Kaiser window
// of beta 8 over a half-width of 8 samples, with the library's Bessel
// function, normalised to unit sum.
TEST(Interpolation, InteriorKaiserRowMatchesTheWindowedSinc) {
    const InterpolationTable table;
    const std::size_t p = 37;
    double h[INTERP_TAPS];
    double sum = 0.0;
    for (std::size_t i = 0; i < INTERP_TAPS; ++i) {
        // x is each tap's distance from the read point, where tap 7 sits on the whole sample and
        // the phase moves the point p/128 further on; for p = 37, tap 7 gives x = -0.289.
        const double x = static_cast<double>(i) - 7.0 - static_cast<double>(p) / 128.0;
        const double r = x / 8.0;
        const double window = std::cyl_bessel_i(0.0, 8.0 * std::sqrt(1.0 - r * r)) / std::cyl_bessel_i(0.0, 8.0);
        h[i] = std::sin(M_PI * x) / (M_PI * x) * window;
        sum += h[i];
    }
    for (std::size_t i = 0; i < INTERP_TAPS; ++i)
        EXPECT_NEAR(table.rows[p][i], h[i] / sum, 6e-8) << i;  // one step of a float below 1
}

TEST(Interpolation, WholeDelaysReadTheSampleItself) {
    const InterpolationTable table;
    std::vector<float> ring(64);
    for (std::size_t i = 0; i < ring.size(); ++i) ring[i] = std::sin(0.7f * static_cast<float>(i)) + 2.0f;
    const std::uint64_t wp = 64 + 40;
    for (bool sinc : {true, false}) {
        const InterpTaps taps = interpolation_taps(table, sinc, wp, 17.0);
        EXPECT_EQ(taps.count, sinc ? 16u : 4u);
        // Sinc taps start 7 samples before the read sample and cubic ones start 1 before, so the
        // weight of one falls on tap 7 or tap 1.
        EXPECT_EQ(taps.start, wp - 17 - (sinc ? 7 : 1));
        // The mask wraps index 104 - 17 = 87 to 23 in the 64-sample ring.
        EXPECT_NEAR(read_taps(taps, ring.data(), 63), ring[(wp - 17) & 63], 1e-6f);
    }
    const InterpTaps cubic = interpolation_taps(table, false, wp, 17.0);
    EXPECT_EQ(cubic.weights[0], 0.0f);
    EXPECT_EQ(cubic.weights[1], 1.0f);
    EXPECT_EQ(cubic.weights[2], 0.0f);
    EXPECT_EQ(cubic.weights[3], 0.0f);
}

TEST(Interpolation, FractionJustBelowOneBlendsTheLastTwoRows) {
    const InterpolationTable table;
    // q = 999.9999999: t rounds to just below (or at) 1 in single precision,
    // the phase index stops at 127 and the taps land on row 128.
    const InterpTaps taps = interpolation_taps(table, true, 1000, 1e-7);
    EXPECT_EQ(taps.start, 999u - 7u);
    for (std::size_t i = 0; i < INTERP_TAPS; ++i) EXPECT_NEAR(taps.weights[i], table.rows[128][i], 1e-5f) << i;
}

TEST(Interpolation, SincReadOfASmoothSignalAtFractionalDelays) {
    const InterpolationTable table;
    std::vector<float> ring(256);
    const double w = 0.05;
    for (std::size_t i = 0; i < ring.size(); ++i) ring[i] = static_cast<float>(std::sin(w * static_cast<double>(i)));
    for (double frac = 0.0; frac < 1.0; frac += 0.0625) {
        const double delay = 30.0 + frac;
        // With a delay of 30 to 31 at position 200, all 16 taps stay inside the 256-sample ring
        // without wrapping.
        const InterpTaps taps = interpolation_taps(table, true, 200, delay);
        EXPECT_NEAR(read_taps(taps, ring.data(), 255), std::sin(w * (200.0 - delay)), 2e-4) << frac;
    }
}

TEST(Interpolation, GainsApplyOnlyWhileCrossfading) {
    auto s = std::make_unique<SpliceShifter>();
    s->configure(1, 48000.0f);
    s->apply_mode(EngineMode::Live);
    std::vector<float> ring(s->ring_mask + 1, 0.0f);
    // The ring holds 1 at delay 3 and 4 at delay 10; head B is pointed at delay 10, and the test
    // expects head A to read delay 3.
    ring[(s->write_pos - 3) & s->ring_mask] = 1.0f;
    ring[(s->write_pos - 10) & s->ring_mask] = 4.0f;
    s->taps_b = s->interpolation_taps(10.0);
    s->gain_a = 0.25f;
    s->gain_b = 0.5f;
    EXPECT_EQ(s->read_heads(ring), 1.0f);
    s->crossfading = true;
    // During a crossfade the heads mix as 0.25 · 1 + 0.5 · 4 = 2.25, while outside one head A's
    // sample passes with no gain.
    EXPECT_EQ(s->read_heads(ring), 0.25f + 2.0f);
}

}  // namespace
}  // namespace qb
