#include "platform/fft/fft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "support/kiss_fft_backend.h"

namespace {

// A repeatable stream of values in [-1, 1).
struct Noise {
    std::uint32_t seed;
    float operator()() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    }
};

// Forward and inverse plans of one length, from whichever transform the
// planner hands out, and a scratch that serves both.
struct Plans {
    explicit Plans(std::size_t n) {
        qb::FftPlanner planner;
        fwd = planner.plan_forward(n);
        inv = planner.plan_inverse(n);
        scratch.resize(std::max(fwd->scratch_len(), inv->scratch_len()));
    }
    std::shared_ptr<qb::RealFftForward> fwd;
    std::shared_ptr<qb::RealFftInverse> inv;
    std::vector<qb::Complex> scratch;
};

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

// Every length, from the shortest to beyond what 96 kHz needs, against the
// transform summed directly in double precision: forward, and inverse from a
// spectrum of its own (whose first and last imaginary parts are not read).
// The error stays at the level of single-precision rounding of the signal's
// size, growing no faster than the number of steps.
TEST(Fft, MatchesTheDirectTransformAtEveryLength) {
    constexpr double kTwoPi = 6.283185307179586;
    Noise next{11};
    for (std::size_t n = 2; n <= 16384; n *= 2) {
        SCOPED_TRACE(n);
        Plans plans(n);
        auto& fwd = plans.fwd;
        auto& inv = plans.inv;
        auto& scratch = plans.scratch;
        const std::size_t bins = n / 2 + 1;
        // Direct sums cost n^2: past 4096 every 61st bin and sample is
        // checked, and the last bin.
        const std::size_t step = n > 4096 ? 61 : 1;
        std::vector<double> cs(n), sn(n);
        for (std::size_t j = 0; j < n; ++j) {
            cs[j] = std::cos(kTwoPi * static_cast<double>(j) / static_cast<double>(n));
            sn[j] = std::sin(kTwoPi * static_cast<double>(j) / static_cast<double>(n));
        }
        const double tolerance = 1e-7 * std::sqrt(static_cast<double>(n)) * (1.0 + std::log2(static_cast<double>(n)));

        std::vector<float> x(n);
        for (float& v : x) v = next();
        const std::vector<float> kept = x;
        std::vector<qb::Complex> spec(bins);
        fwd->run(x.data(), spec.data(), scratch.data());
        double worst = 0.0;
        for (std::size_t k = 0; k < bins; k = k + step < bins || k + 1 == bins ? k + step : bins - 1) {
            double re = 0.0, im = 0.0;
            for (std::size_t j = 0; j < n; ++j) {
                re += kept[j] * cs[(j * k) % n];
                im -= kept[j] * sn[(j * k) % n];
            }
            worst = std::max({worst, std::fabs(spec[k].re - re), std::fabs(spec[k].im - im)});
        }
        EXPECT_LT(worst, tolerance);
        EXPECT_EQ(spec[0].im, 0.0f);
        EXPECT_EQ(spec[bins - 1].im, 0.0f);

        for (qb::Complex& c : spec) c = {next(), next()};
        std::vector<float> back(n);
        inv->run(spec.data(), back.data(), scratch.data());
        worst = 0.0;
        for (std::size_t j = 0; j < n; j += step) {
            // The bins above n/2 mirror those below.
            double v = spec[0].re + spec[bins - 1].re * (j % 2 == 0 ? 1.0 : -1.0);
            for (std::size_t k = 1; k + 1 < bins; ++k) {
                v += 2.0 * (spec[k].re * cs[(j * k) % n] - spec[k].im * sn[(j * k) % n]);
            }
            worst = std::max(worst, std::fabs(back[j] - v));
        }
        EXPECT_LT(worst, 2.0 * tolerance);
    }
}

// Our transform in KissFFT's place: the same layout and scaling, forward and
// inverse, with KissFFT's results within rounding of ours (the two sum in
// other orders, so the bits differ). The inverse's input has the zero
// imaginary parts at both ends that KissFFT requires.
TEST(Fft, AgreesWithKissFftWithinRounding) {
    Noise next{5};
    for (std::size_t n = 2; n <= 16384; n *= 2) {
        SCOPED_TRACE(n);
        Plans ours_plans(n);
        const Plans kiss_plans = [&] {
            const qb::test::UseKissFft kiss;
            return Plans(n);
        }();
        auto& fwd = ours_plans.fwd;
        auto& inv = ours_plans.inv;
        auto& scratch = ours_plans.scratch;
        ASSERT_EQ(kiss_plans.scratch.size(), 0u);
        auto& kiss_fwd = kiss_plans.fwd;
        auto& kiss_inv = kiss_plans.inv;
        const std::size_t bins = n / 2 + 1;
        const float tolerance = 2e-7f * std::sqrt(static_cast<float>(n)) * (1.0f + std::log2(static_cast<float>(n)));

        std::vector<float> x(n);
        for (float& v : x) v = next();
        std::vector<float> x_kiss = x;
        std::vector<qb::Complex> ours(bins), theirs(bins);
        fwd->run(x.data(), ours.data(), scratch.data());
        kiss_fwd->run(x_kiss.data(), theirs.data(), nullptr);
        for (std::size_t k = 0; k < bins; ++k) {
            ASSERT_NEAR(ours[k].re, theirs[k].re, tolerance) << k;
            ASSERT_NEAR(ours[k].im, theirs[k].im, tolerance) << k;
        }

        for (qb::Complex& c : ours) c = {next(), next()};
        ours[0].im = 0.0f;
        ours[bins - 1].im = 0.0f;
        theirs = ours;
        std::vector<float> back(n), back_kiss(n);
        inv->run(ours.data(), back.data(), scratch.data());
        kiss_inv->run(theirs.data(), back_kiss.data(), nullptr);
        for (std::size_t j = 0; j < n; ++j) ASSERT_NEAR(back[j], back_kiss[j], 2.0f * tolerance) << j;
    }
}

TEST(Fft, RejectsLengthsItCannotPlan) {
    qb::FftPlanner planner;
    EXPECT_THROW(planner.plan_forward(0), std::invalid_argument);
    EXPECT_THROW(planner.plan_inverse(255), std::invalid_argument);
    EXPECT_THROW(planner.plan_forward(96), std::invalid_argument);
}

}  // namespace
