#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "formant/correction_limiter.h"

namespace qb {
namespace {

constexpr float RATE = 48000.0f;

// One limiter on a plain band (a decaying tone that starts at its peak, as
// at an onset) and a corrected band that is `boost(i)` times it: the plain
// band's level, what comes out of the corrected band, and the gain applied.
struct Limited {
    std::vector<float> plain, out, gain;
};

template <class Boost>
Limited run_limiter(std::size_t n, double hz, double decay_per_s, Boost boost) {
    const float release = correction_limiter_release(RATE);
    Limited r;
    float corrected_level = 0.0f, plain_level = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / RATE;
        const auto p = static_cast<float>(0.5 * std::cos(2.0 * std::numbers::pi * hz * t) * std::exp(-decay_per_s * t));
        const float c = static_cast<float>(boost(i)) * p;
        corrected_level = follow_peak(corrected_level, c, release);
        plain_level = follow_peak(plain_level, p, release);
        const float g = correction_gain(corrected_level, plain_level);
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

}  // namespace
}  // namespace qb
