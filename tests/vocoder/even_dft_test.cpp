/*
 * Checks EvenDft against a direct computation: from n+1 samples it must give, in place, the real
 * parts of bins 0 to n of a 2n-point real FFT of the samples' even extension. full_length builds
 * that extension and runs the full transform, and the test compares the two on three lengths with
 * a tolerance scaled to the largest output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "vocoder/even_dft.h"

namespace qb {
namespace {

// The full-length transform of the even extension, for comparison.
std::vector<float> full_length(const std::vector<float>& x) {
    // x holds x[0..n], so the extension has length 2n; for n = 4 it is x0 x1 x2 x3 x4 x3 x2 x1,
    // with the ends not repeated.
    const std::size_t n = x.size() - 1;
    FftPlanner planner;
    auto plan = planner.plan_forward(2 * n);
    std::vector<float> ext(2 * n);
    for (std::size_t m = 0; m <= n; ++m) ext[m] = x[m];
    for (std::size_t m = 1; m < n; ++m) ext[2 * n - m] = x[m];
    // A 2n-point real transform gives n+1 complex bins, 0 to n.
    std::vector<Complex> out(n + 1), scratch(plan->scratch_len());
    plan->run(ext.data(), out.data(), scratch.data());
    std::vector<float> re(n + 1);
    // The even extension is real and symmetric, so only the real parts are kept for comparison.
    for (std::size_t k = 0; k <= n; ++k) re[k] = out[k].re;
    return re;
}

TEST(EvenDft, MatchesTheFullLengthTransformOfTheEvenExtension) {
    for (const std::size_t n : {4u, 128u, 4096u}) {
        SCOPED_TRACE(n);
        // A log-spectrum-like sequence: a slope, ripple and an odd end value.
        std::vector<float> x(n + 1);
        // A linear congruential generator; s >> 8 keeps 24 bits, and dividing by 2^23 adds noise
        // in [0, 2).
        std::uint32_t s = 7;
        for (std::size_t m = 0; m <= n; ++m) {
            s = s * 1664525u + 1013904223u;
            x[m] = -3.0f - 8.0f * static_cast<float>(m) / static_cast<float>(n) +
                   2.0f * std::sin(0.3f * static_cast<float>(m)) + static_cast<float>(s >> 8) / 8388608.0f;
        }
        const std::vector<float> want = full_length(x);
        FftPlanner planner;
        EvenDft t;
        t.configure(n, planner);
        // EvenDft writes its result back into got, using spectrum (n/2+1 bins) and its own scratch
        // size.
        std::vector<Complex> spectrum(n / 2 + 1), scratch(t.scratch_len());
        std::vector<float> got = x;
        t.run(got.data(), spectrum.data(), scratch.data());
        float scale = 0.0f;
        for (float v : want) scale = std::max(scale, std::fabs(v));
        // The tolerance is relative to the largest expected value, which grows with n.
        for (std::size_t k = 0; k <= n; ++k) ASSERT_NEAR(got[k], want[k], 2e-6f * scale) << k;
    }
}

}  // namespace
}  // namespace qb
