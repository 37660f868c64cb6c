#include "platform/fft/fft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

TEST(Fft, CosineLandsInItsBinUnnormalised) {
    constexpr std::size_t n = 256;
    qb::FftPlanner planner;
    auto fwd = planner.plan_forward(n);
    ASSERT_EQ(fwd->length(), n);
    std::vector<qb::Complex> scratch(fwd->scratch_len());
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = 0.25f + std::cos(6.283185307179586 * 5.0 * i / n);
    std::vector<qb::Complex> spec(n / 2 + 1);
    fwd->run(x.data(), spec.data(), scratch.data());
    for (std::size_t k = 0; k <= n / 2; ++k) {
        const float want_re = k == 0 ? 64.0f : k == 5 ? 128.0f : 0.0f;
        EXPECT_NEAR(spec[k].re, want_re, 1e-3f) << k;
        EXPECT_NEAR(spec[k].im, 0.0f, 1e-3f) << k;
    }
}

TEST(Fft, RoundTripScalesByLength) {
    for (std::size_t n : {std::size_t{2}, std::size_t{256}, std::size_t{8192}}) {
        qb::FftPlanner planner;
        auto fwd = planner.plan_forward(n);
        auto inv = planner.plan_inverse(n);
        std::vector<qb::Complex> scratch(std::max(fwd->scratch_len(), inv->scratch_len()));
        std::vector<float> x(n), kept(n), back(n);
        std::uint32_t seed = 7;
        for (float& v : x) {
            seed = seed * 1664525u + 1013904223u;
            v = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
        }
        kept = x;
        std::vector<qb::Complex> spec(n / 2 + 1);
        fwd->run(x.data(), spec.data(), scratch.data());
        EXPECT_EQ(spec[0].im, 0.0f);
        EXPECT_EQ(spec[n / 2].im, 0.0f);
        inv->run(spec.data(), back.data(), scratch.data());
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_NEAR(back[i] / static_cast<float>(n), kept[i], 1e-5f) << "n " << n << " i " << i;
        }
    }
}

TEST(Fft, RejectsLengthsItCannotPlan) {
    qb::FftPlanner planner;
    EXPECT_THROW(planner.plan_forward(0), std::invalid_argument);
    EXPECT_THROW(planner.plan_inverse(255), std::invalid_argument);
}

}  // namespace
