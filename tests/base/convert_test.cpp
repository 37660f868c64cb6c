/*
 * Checks qb::round_half_away_u64 against qb::whole_part_u64 applied to std::round, over signed
 * zero, halves and their neighbours, large values and non-finite ones.
 */
#include "base/convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The rounding the engines use for read delays is std::round's, halves away
// from zero, also next to the halves and where doubles stop having fractions.
TEST(Convert, RoundHalfAwayIsStdRoundForEveryKindOfValue) {
    // std::round takes this to 0, though adding 0.5 to it in double arithmetic gives exactly 1.0.
    const double next_below_half = std::nextafter(0.5, 0.0);
    // Values past the uint64 range, infinity and NaN are compared too.
    const double values[] = {0.0,
                             -0.0,
                             -0.5,
                             -7.3,
                             next_below_half,
                             0.5,
                             std::nextafter(0.5, 1.0),
                             1.5,
                             2.5,
                             552.00006,
                             600.5,
                             std::nextafter(600.5, 0.0),
                             4503599627370495.5,
                             4503599627370496.0,
                             4503599627370497.0,
                             9007199254740993.0,
                             1e19,
                             18446744073709551616.0,
                             1e300,
                             std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    for (const double v : values) {
        // Names the value that failed, which the loop would otherwise hide.
        SCOPED_TRACE(v);
        // Both sides go through whole_part_u64, so the expected value needs no separate range
        // handling.
        EXPECT_EQ(qb::round_half_away_u64(v), qb::whole_part_u64(std::round(v)));
    }
}

}  // namespace
