#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "formant/correction_limiter.h"

namespace qb {
namespace {

constexpr float RATE = 48000.0f;

// One limiter on a plain signal (a decaying tone that starts at its peak
// `amplitude`, as at an onset) and a corrected one that is `boost(i)` times
// it: the plain signal's level, what comes out of the corrected one, and the
// gain applied. By default the corrected band's limiter, else `gain_of`.
struct Limited {
    std::vector<float> plain, out, gain;
};

template <class Boost>
Limited run_limiter(std::size_t n, double hz, double decay_per_s, Boost boost, double amplitude = 0.5,
                    float (*gain_of)(float, float) = correction_gain<float>) {
    const float release = correction_limiter_release(RATE);
    Limited r;
    float corrected_level = 0.0f, plain_level = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / RATE;
        const auto p =
            static_cast<float>(amplitude * std::cos(2.0 * std::numbers::pi * hz * t) * std::exp(-decay_per_s * t));
        const float c = static_cast<float>(boost(i)) * p;
        corrected_level = follow_peak(corrected_level, c, release);
        plain_level = follow_peak(plain_level, p, release);
        const float g = gain_of(corrected_level, plain_level);
        r.plain.push_back(plain_level);
        r.out.push_back(c * g);
        r.gain.push_back(g);
    }
    return r;
}

// A correction within the limit passes untouched; above it, the corrected
// band never exceeds the limit times the plain band's level, from the very
// first sample of an onset on.
TEST(CorrectionLimiter, HoldsTheCorrectedBandFromItsFirstSample) {
    struct Case {
        const char* name;
        double boost;
        bool untouched;
    };
    const Case cases[] = {{"within", 1.5, true}, {"above", 4.0, false}, {"far above", 40.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Limited r = run_limiter(4800, 2500.0, 20.0, [&](std::size_t) { return c.boost; });
        for (std::size_t i = 0; i < r.out.size(); ++i) {
            if (c.untouched) {
                ASSERT_EQ(r.gain[i], 1.0f) << i;
            } else {
                ASSERT_LE(std::fabs(r.out[i]), CORRECTION_LIMIT * r.plain[i] * (1.0f + 1e-6f)) << i;
            }
        }
        if (!c.untouched) {
            EXPECT_LT(r.gain[0], 1.0f);  // the onset's first sample is already held
        }
    }
}

// Both levels fall at the same rate, so while a corrected band held above
// the limit decays with the plain one the gain stays put (no pumping), and
// after a burst it returns to 1 as the burst's peak falls below the limit.
TEST(CorrectionLimiter, GainStaysSteadyWhileBothDecayAndReturnsAfterABurst) {
    const Limited steady = run_limiter(48000, 2500.0, 6.0, [](std::size_t) { return 4.0; });
    float lo = 1.0f, hi = 0.0f;
    for (std::size_t i = 480; i < steady.gain.size(); ++i) {
        lo = std::fmin(lo, steady.gain[i]);
        hi = std::fmax(hi, steady.gain[i]);
    }
    EXPECT_NEAR(lo, CORRECTION_LIMIT / 4.0f, 0.02f);
    EXPECT_LT(hi / lo, 1.03f);

    // 20 ms ten times too loud, then a correction within the limit: the gain
    // is back to 1 once the burst's peak has fallen by 10 / 1.6, about 37 ms
    // with the 20 ms release; the plain band decays slowly meanwhile.
    const std::size_t burst_end = 960;
    const Limited burst = run_limiter(9600, 2500.0, 2.0, [&](std::size_t i) { return i < burst_end ? 10.0 : 1.0; });
    std::size_t back = burst.gain.size();
    while (back > 0 && burst.gain[back - 1] == 1.0f) --back;
    const double back_ms = static_cast<double>(back - burst_end) * 1000.0 / RATE;
    EXPECT_GT(back_ms, 30.0);
    EXPECT_LT(back_ms, 45.0);
}

// The whole output's bound: within OUTPUT_LIMIT times the plain output's
// level, and, while that level stays within full scale, never past it, not
// even by the rounding of the gain; where the plain output itself goes over
// full scale, the output may reach the plain level but is not pushed down to
// full scale.
TEST(CorrectionLimiter, HoldsTheOutputWithinItsLimitAndFullScale) {
    struct Case {
        const char* name;
        double plain_peak, boost;
        bool untouched;
    };
    const Case cases[] = {{"within", 0.5, 1.25, true},
                          {"above", 0.5, 3.0, false},
                          {"near full scale", 0.9, 1.25, false},
                          {"plain over full scale", 1.2, 1.1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Limited r = run_limiter(
            4800, 2500.0, 20.0, [&](std::size_t) { return c.boost; }, c.plain_peak, output_gain<float>);
        float top = 0.0f;
        for (std::size_t i = 0; i < r.out.size(); ++i) {
            if (c.untouched) {
                ASSERT_EQ(r.gain[i], 1.0f) << i;
            }
            ASSERT_LE(std::fabs(r.out[i]), OUTPUT_LIMIT * r.plain[i] * (1.0f + 1e-6f)) << i;
            if (r.plain[i] <= 1.0f) {
                ASSERT_LE(std::fabs(r.out[i]), 1.0f) << i;
            } else {
                ASSERT_LE(std::fabs(r.out[i]), r.plain[i] * (1.0f + 1e-6f)) << i;
            }
            top = std::fmax(top, std::fabs(r.out[i]));
        }
        // Held no further than the bound: the onset's peak reaches it.
        const double bound = std::min(OUTPUT_LIMIT * c.plain_peak, std::max(1.0, c.plain_peak));
        EXPECT_GT(top, 0.99 * std::min(c.boost * c.plain_peak, bound));
    }
}

}  // namespace
}  // namespace qb
