/*
 * Tests a lattice whitening filter against its recolouring counterpart, sample by sample, each
 * with its own LatticeState. Recolouring the whitened signal with the same reflection coefficients
 * must give back the input: bit for bit when every coefficient is zero, otherwise within a
 * tolerance that widens as coefficients approach ±1. Alternating inputs near the float maximum,
 * with coefficients of ±0.995, must still give finite outputs, and both filters must work again at
 * once afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "formant/lpc_lattice.h"

namespace qb {
namespace {

// A slow sine plus seeded white noise, so every run sees the same samples.
std::vector<float> test_signal(std::size_t n) {
    std::vector<float> x(n);
    std::uint32_t s = 99;
    for (std::size_t i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        // The top 24 bits divided by 2^23 lie in [0, 2), so the noise lies in [-1, 1).
        const float noise = static_cast<float>(s >> 8) / 8388608.0f - 1.0f;
        x[i] = 0.5f * std::sin(0.05f * static_cast<float>(i)) + 0.2f * noise;
    }
    return x;
}

TEST(LpcLattice, RecolouringUndoesWhiteningWithTheSameCoefficients) {
    struct Case {
        const char* name;
        ReflectionCoeffs k;
        float tolerance;  // 0: bit for bit
    };
    // clang-format off
    const Case cases[] = {
        {"flat", ReflectionCoeffs{}, 0.0f},
        {"moderate", {-0.7f, 0.5f, -0.3f, 0.2f, -0.1f, 0.1f, -0.05f, 0.05f, 0.02f, -0.02f, 0.01f, 0.0f, 0.0f, 0.01f}, 2e-5f},
        {"near the clamp", {-0.995f, 0.99f, -0.9f, 0.8f, -0.7f, 0.6f, -0.5f, 0.4f, -0.3f, 0.2f, -0.1f, 0.1f, -0.1f, 0.1f},
         2e-3f},
    };
    // clang-format on
    const std::vector<float> x = test_signal(4000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LatticeState whiten{}, colour{};
        for (std::size_t i = 0; i < x.size(); ++i) {
            const float e = lattice_whiten(c.k, whiten, x[i]);
            const float y = lattice_colour(c.k, colour, e);
            // Zero coefficients leave both filters as pass-throughs, so exact equality is
            // expected.
            if (c.tolerance == 0.0f) {
                ASSERT_EQ(e, x[i]) << i;
                ASSERT_EQ(y, x[i]) << i;
            } else {
                ASSERT_NEAR(y, x[i], c.tolerance) << i;
            }
        }
    }
}

TEST(LpcLattice, FiniteInputNeverGivesANonFiniteOutput) {
    const ReflectionCoeffs k = {-0.995f, 0.995f,  -0.995f, 0.995f,  -0.995f, 0.995f,  -0.995f,
                                0.995f,  -0.995f, 0.995f,  -0.995f, 0.995f,  -0.995f, 0.995f};
    LatticeState whiten{}, colour{};
    for (int i = 0; i < 200; ++i) {
        // Sign flips at ±3e38, close to the float maximum, so any gain above one overflows.
        const float x = (i % 2 == 0 ? 1.0f : -1.0f) * 3e38f;
        ASSERT_TRUE(std::isfinite(lattice_whiten(k, whiten, x))) << i;
        ASSERT_TRUE(std::isfinite(lattice_colour(k, colour, x))) << i;
    }
    // Both are usable again at once.
    for (int i = 0; i < 100; ++i) {
        // The whitening output is checked for size, not just finiteness, after the overload.
        ASSERT_LT(std::fabs(lattice_whiten(k, whiten, 0.5f)), 1e6f);
        ASSERT_TRUE(std::isfinite(lattice_colour(k, colour, 0.5f)));
    }
}

}  // namespace
}  // namespace qb
