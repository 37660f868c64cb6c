#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "formant/formant_analyzer.h"

namespace qb {
namespace {

FormantAnalyzer configured(float rate) {
    FormantAnalyzer a;
    a.configure(rate);
    return a;
}

// Deterministic white noise in [-1, 1).
struct Noise {
    std::uint32_t state = 12345;
    float next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    }
};

// An AR(2) process x[n] = 1.2 x[n-1] - 0.6 x[n-2] + e[n], written into the
// frame so that the analyser's pre-emphasis gives back the process itself.
void fill_ar2(FormantAnalyzer& a) {
    Noise noise;
    double x1 = 0.0, x2 = 0.0, integrated = 0.0;
    for (int warm = 0; warm < 4000; ++warm) {
        const double x = 1.2 * x1 - 0.6 * x2 + noise.next();
        x2 = x1;
        x1 = x;
    }
    for (float& v : a.frame) {
        const double x = 1.2 * x1 - 0.6 * x2 + noise.next();
        x2 = x1;
        x1 = x;
        integrated = x + 0.95 * integrated;
        v = static_cast<float>(0.01 * integrated);
    }
}

void run_hop(FormantAnalyzer& a) {
    for (std::uint64_t i = 0; i < a.hop; ++i) a.tick();
}

TEST(FormantAnalyzer, FrameAndHopFollowTheRate) {
    struct Case {
        float rate;
        std::uint64_t length, hop;
    };
    for (const Case& c : {Case{44100.0f, 939, 119}, Case{48000.0f, 1022, 129}, Case{96000.0f, 2044, 259}}) {
        SCOPED_TRACE(c.rate);
        const FormantAnalyzer a = configured(c.rate);
        EXPECT_EQ(a.frame_length(), c.length);
        EXPECT_EQ(a.window.size(), c.length);
        EXPECT_EQ(a.hop, c.hop);
        EXPECT_EQ(a.countdown, c.hop);
        // Symmetric, and neither end is zero.
        EXPECT_GT(a.window.front(), 0.0f);
        EXPECT_NEAR(a.window.front(), a.window.back(), 1e-6f);
        EXPECT_EQ(a.lag_window[0], 1.0);
    }
}

TEST(FormantAnalyzer, AnAnalysisIsDueEveryHopFromTheHopAfterReset) {
    FormantAnalyzer a = configured(48000.0f);
    std::vector<std::uint64_t> due;
    for (std::uint64_t i = 1; i <= 3 * a.hop; ++i) {
        if (a.tick()) due.push_back(i);
    }
    EXPECT_EQ(due, (std::vector<std::uint64_t>{129, 258, 387}));
}

TEST(FormantAnalyzer, FindsTheReflectionCoefficientsOfAnAr2Process) {
    FormantAnalyzer a = configured(48000.0f);
    fill_ar2(a);
    a.analyze();
    run_hop(a);

    // The process's own values are k1 = -1.2 / 1.6 and k2 = 0.6; the white
    // noise correction and the lag window pull them in a little, by this much.
    const double rho1 = 0.75 * a.lag_window[1], rho2 = 0.3 * a.lag_window[2], r0 = 1.01;
    const double k1 = -rho1 / r0;
    const double k2 = -(rho2 + k1 * rho1) / (r0 * (1.0 - k1 * k1));
    EXPECT_NEAR(a.coeffs[0], k1, 0.04);
    EXPECT_NEAR(a.coeffs[1], k2, 0.04);
    for (std::size_t m = 2; m < LPC_ORDER; ++m) EXPECT_LT(std::fabs(a.coeffs[m]), 0.15f) << m;
}

TEST(FormantAnalyzer, CoefficientsGlideInAStraightLineAndArriveAfterOneHop) {
    FormantAnalyzer a = configured(48000.0f);
    fill_ar2(a);
    a.analyze();
    const ReflectionCoeffs target = [&] {
        ReflectionCoeffs t{};
        for (std::size_t m = 0; m < LPC_ORDER; ++m) t[m] = a.increments[m] * static_cast<float>(a.hop);
        return t;
    }();
    for (std::uint64_t i = 0; i < a.hop / 2; ++i) a.tick();
    EXPECT_NEAR(a.coeffs[0], target[0] * static_cast<float>(a.hop / 2) / static_cast<float>(a.hop), 1e-5f);
    for (std::uint64_t i = a.hop / 2; i < a.hop; ++i) a.tick();
    for (std::size_t m = 0; m < LPC_ORDER; ++m) EXPECT_NEAR(a.coeffs[m], target[m], 1e-5f) << m;

    // The next analysis starts from where they arrived: the same frame again
    // asks for no further movement.
    a.analyze();
    for (float inc : a.increments) EXPECT_NEAR(inc, 0.0f, 1e-7f);
}

TEST(FormantAnalyzer, SilenceStopsTheGlideWhereItStands) {
    FormantAnalyzer a = configured(48000.0f);
    fill_ar2(a);
    a.analyze();
    for (int i = 0; i < 50; ++i) a.tick();
    const ReflectionCoeffs mid = a.coeffs;
    std::fill(a.frame.begin(), a.frame.end(), 1e-7f);  // energy below the floor
    a.analyze();
    run_hop(a);
    EXPECT_EQ(a.coeffs, mid);
}

TEST(FormantAnalyzer, AFrameThatDoesNotAnalyseFinitelyKeepsTheLastEnvelope) {
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e30f}) {
        SCOPED_TRACE(bad);
        FormantAnalyzer a = configured(48000.0f);
        fill_ar2(a);
        a.analyze();
        run_hop(a);
        const ReflectionCoeffs good = a.coeffs;

        a.frame[500] = bad;
        a.analyze();
        run_hop(a);
        EXPECT_EQ(a.coeffs, good);

        // And the next good frame is analysed as usual.
        fill_ar2(a);
        a.analyze();
        for (float inc : a.increments) ASSERT_TRUE(std::isfinite(inc));
    }
}

}  // namespace
}  // namespace qb
