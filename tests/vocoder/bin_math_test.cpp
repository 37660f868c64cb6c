#include "vocoder/bin_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

// Distance in units in the last place between two floats of the same sign
// (0 for two NaNs).
std::int64_t ulps(float a, float b) {
    if (std::isnan(a) && std::isnan(b)) return 0;
    if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<std::int64_t>::max();
    auto ordered = [](float v) {
        const auto i = static_cast<std::int64_t>(std::bit_cast<std::int32_t>(v));
        return i < 0 ? -(i & 0x7fffffff) : i;
    };
    const std::int64_t d = ordered(a) - ordered(b);
    return d < 0 ? -d : d;
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// Values spread over the decades a frame's bins hold, both signs, with
// signed zeros, infinities and NaN among them; an odd count, so the last
// group is a short one.
std::vector<float> spread(std::size_t n, float lo_exp, float hi_exp, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> e(lo_exp, hi_exp);
    std::bernoulli_distribution neg(0.5);
    std::vector<float> v(n);
    for (float& x : v) x = (neg(rng) ? -1.0f : 1.0f) * std::pow(10.0f, e(rng));
    return v;
}

// Each result lies within one unit in the last place of the exact value,
// taken from the double-precision function, for every group length.
TEST(BinMath, WithinOneUlpOfTheExactValue) {
    const std::size_t n = 40001;
    const std::vector<float> a = spread(n, -12.0f, 6.0f, 1);
    const std::vector<float> b = spread(n, -12.0f, 6.0f, 2);

    std::vector<qb::Complex> in(n);
    for (std::size_t k = 0; k < n; ++k) in[k] = {a[k], b[k]};
    std::vector<float> mag(n), phase(n);
    qb::magnitudes_and_phases(in.data(), n, mag.data(), phase.data());
    for (std::size_t k = 0; k < n; ++k) {
        const double re = a[k], im = b[k];
        ASSERT_LE(ulps(mag[k], static_cast<float>(std::hypot(re, im))), 1) << re << " " << im;
        ASSERT_LE(ulps(phase[k], static_cast<float>(std::atan2(im, re))), 1) << re << " " << im;
    }

    // Angles as the vocoder forms them (a phase plus an offset), and a
    // wider stretch.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> angle(-7.0f, 7.0f);
    std::vector<float> x(n);
    for (std::size_t k = 0; k < n; ++k) x[k] = k % 8 == 0 ? angle(rng) * 1000.0f : angle(rng);
    std::vector<float> c(n), s(n);
    qb::cos_sin(x.data(), n, c.data(), s.data());
    for (std::size_t k = 0; k < n; ++k) {
        ASSERT_LE(ulps(c[k], static_cast<float>(std::cos(static_cast<double>(x[k])))), 1) << x[k];
        ASSERT_LE(ulps(s[k], static_cast<float>(std::sin(static_cast<double>(x[k])))), 1) << x[k];
    }

    std::uniform_real_distribution<float> exponent(-90.0f, 90.0f);
    for (std::size_t k = 0; k < n; ++k) x[k] = k % 2 == 0 ? exponent(rng) : angle(rng) / 7.0f;
    std::vector<float> y(n);
    qb::exp_each(x.data(), n, y.data());
    for (std::size_t k = 0; k < n; ++k) {
        ASSERT_LE(ulps(y[k], static_cast<float>(std::exp(static_cast<double>(x[k])))), 1) << x[k];
    }

    for (std::size_t k = 0; k < n; ++k) x[k] = std::fabs(a[k]) * (k % 3 == 0 ? 1e-30f : 1.0f);
    qb::log_each(x.data(), n, y.data());
    for (std::size_t k = 0; k < n; ++k) {
        ASSERT_LE(ulps(y[k], static_cast<float>(std::log(static_cast<double>(x[k])))), 1) << x[k];
    }
}

// Signed zeros, infinities and NaN give what the standard functions give.
TEST(BinMath, SignedZerosInfinitiesAndNanAsTheStandardFunctions) {
    const float edge_values[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e-45f, -3e38f, kInf, -kInf, kNan};
    std::vector<qb::Complex> in;
    for (float re : edge_values) {
        for (float im : edge_values) in.push_back({re, im});
    }
    std::vector<float> mag(in.size()), phase(in.size());
    qb::magnitudes_and_phases(in.data(), in.size(), mag.data(), phase.data());
    for (std::size_t k = 0; k < in.size(); ++k) {
        SCOPED_TRACE(testing::Message() << in[k].re << ", " << in[k].im);
        const float want_phase = std::atan2(in[k].im, in[k].re);
        EXPECT_LE(ulps(mag[k], std::hypot(in[k].re, in[k].im)), 1);
        EXPECT_LE(ulps(phase[k], want_phase), 1);
        if (want_phase == 0.0f) {
            EXPECT_EQ(std::signbit(phase[k]), std::signbit(want_phase));
        }
    }

    const float angles[] = {0.0f, -0.0f, 1e6f, kInf, kNan};
    float c[5], s[5];
    qb::cos_sin(angles, 5, c, s);
    EXPECT_EQ(c[0], 1.0f);
    EXPECT_EQ(s[0], 0.0f);
    EXPECT_TRUE(std::signbit(s[1]));
    EXPECT_EQ(c[2], std::cos(1e6f));
    EXPECT_EQ(s[2], std::sin(1e6f));
    for (int k = 3; k < 5; ++k) EXPECT_TRUE(std::isnan(c[k]) && std::isnan(s[k]));

    const float ex[] = {0.0f, 89.0f, -104.0f, 200.0f, -kInf, kNan};
    float ey[6];
    qb::exp_each(ex, 6, ey);
    EXPECT_EQ(ey[0], 1.0f);
    EXPECT_EQ(ey[1], kInf);
    EXPECT_EQ(ey[2], std::exp(-104.0f));
    EXPECT_EQ(ey[3], kInf);
    EXPECT_EQ(ey[4], 0.0f);
    EXPECT_TRUE(std::isnan(ey[5]));

    const float lx[] = {1.0f, 0.0f, -1.0f, kInf, kNan, 1e-45f};
    float ly[6];
    qb::log_each(lx, 6, ly);
    EXPECT_EQ(ly[0], 0.0f);
    EXPECT_EQ(ly[1], -kInf);
    EXPECT_TRUE(std::isnan(ly[2]));
    EXPECT_EQ(ly[3], kInf);
    EXPECT_TRUE(std::isnan(ly[4]));
    EXPECT_LE(ulps(ly[5], static_cast<float>(std::log(1.401298464324817e-45))), 1);
}

}  // namespace
