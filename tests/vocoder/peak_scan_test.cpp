/*
 * Checks largest_magnitude, find_peaks and last_lowest_bin against plain loops in bin order,
 * comparing their results exactly. The data comes from awkward_magnitudes: a few levels give ties
 * and plateaus, and it mixes in negative zero, infinity and, in a second pass, NaN. The lengths
 * sit around multiples of four so that each leftover tail is reached.
 */
#include "vocoder/peak_scan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

using qb::find_peaks;
using qb::largest_magnitude;
using qb::last_lowest_bin;

// Magnitudes as frames can hold them: few distinct levels (ties everywhere),
// plateaus, zeros of both signs, an infinity and NaNs.
std::vector<float> awkward_magnitudes(std::size_t n, unsigned seed, bool with_nans) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> level(0, 6);
    std::uniform_int_distribution<int> kind(0, 40);
    std::vector<float> m(n);
    for (float& v : m) {
        // Levels run from 0 to 1.5 in steps of 0.25; each special kind has a 1 in 41 chance.
        v = static_cast<float>(level(rng)) * 0.25f;
        const int k = kind(rng);
        if (k == 0) v = -0.0f;
        if (k == 1) v = std::numeric_limits<float>::infinity();
        if (with_nans && k == 2) v = std::numeric_limits<float>::quiet_NaN();
    }
    return m;
}

// The scans give what the plain loops in bin order give, on every length
// around the four-bin steps and on the data that trips up reordered loops.
TEST(PeakScan, AnswersAsThePlainLoopsDo) {
    // The seed advances for each length and pass, so no two runs share data.
    unsigned seed = 1;
    for (const bool nans : {false, true}) {
        for (const std::size_t n : {2u, 3u, 5u, 8u, 9u, 16u, 17u, 18u, 21u, 64u, 129u, 4097u}) {
            SCOPED_TRACE(testing::Message() << "n " << n << " nans " << nans);
            const std::vector<float> m = awkward_magnitudes(n, ++seed, nans);

            // Starting at +0 with a strict > means neither NaN nor -0 ever replaces it, so all
            // zeros give +0; the signbit check is needed because -0 == 0.
            float plain_max = 0.0f;
            for (const float v : m) {
                if (v > plain_max) plain_max = v;
            }
            const float max = largest_magnitude(m.data(), n);
            EXPECT_EQ(std::signbit(max), std::signbit(plain_max));
            EXPECT_EQ(max, plain_max);

            // Only bins 1 to n-2 have both neighbours. A peak is strictly above its left neighbour
            // and at least its right one, so on a plateau only the lowest bin counts.
            const std::size_t half_n = n - 1;
            for (const float threshold : {0.0f, 0.6f}) {
                std::vector<std::uint64_t> plain, fast;
                plain.reserve(n);
                fast.reserve(n);
                for (std::size_t k = 1; k < half_n; ++k) {
                    if (m[k] > threshold && m[k] > m[k - 1] && m[k] >= m[k + 1]) plain.push_back(k);
                }
                find_peaks(m.data(), half_n, threshold, fast);
                EXPECT_EQ(fast, plain) << threshold;
            }

            // Ranges are sampled sparsely: first runs 0, 1, 2, 3, 5, 7, 10 and so on, and last
            // widens the same way.
            for (std::size_t first = 0; first < n; first += 1 + first / 3) {
                // Ranges that start on a NaN bin are left out.
                if (std::isnan(m[first])) continue;
                for (std::size_t last = first + 1; last <= n; last += 1 + (last - first) / 4) {
                    std::uint64_t end = first;
                    // end moves to any bin no higher than the current lowest, so among equal lows
                    // the last one wins, and a NaN bin is never chosen because its comparison is
                    // false.
                    for (std::size_t d = first + 1; d < last; ++d) {
                        if (m[end] >= m[d]) end = d;
                    }
                    ASSERT_EQ(last_lowest_bin(m.data(), first, last), end) << first << " " << last;
                }
            }
        }
    }
}

}  // namespace
