#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "signal_helpers.h"

namespace qb::test {
namespace {

struct PitchCase {
    EngineMode mode;
    double semitones;  // drop plus fine offset
};

// A sine at f must come out at f x ratio. Head A alone plays at exactly the
// ratio, so every stretch without a crossfade is measured on its own, well
// after the start. Where the shifter is almost always crossfading (Studio at
// larger drops, whose crossfades outlast the drift to the next splice; Live
// an octave down) the average over the whole steady part must hold instead,
// which also catches splices that slip the phase.
TEST(PitchAccuracy, SineComesOutAtFrequencyTimesRatio) {
    const double rate = 48000.0;
    const double f = 660.0;  // high enough that Live's short stretches between octave splices hold two periods
    std::vector<PitchCase> cases;
    for (EngineMode mode : {EngineMode::Studio, EngineMode::Live, EngineMode::Classic}) {
        for (int drop = 1; drop <= 7; ++drop) cases.push_back({mode, -static_cast<double>(drop)});
        cases.push_back({mode, -12.0});
        for (double fine : {-3.37, -4.5, -6.25, -11.5, -12.5}) cases.push_back({mode, fine});
    }
    const auto in = sine(f, rate, 3 * 48000);
    for (const PitchCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode) << " semitones " << c.semitones);
        const float ratio = static_cast<float>(std::pow(2.0, c.semitones / 12.0));
        const double expected = f * static_cast<double>(ratio);
        auto s = make_shifter(1, static_cast<float>(rate), c.mode);
        const Rendered r = render(*s, in, ratio);

        const std::size_t settle = 24000;
        const std::size_t min_run = static_cast<std::size_t>(2.0 * rate / expected) + 2;
        std::size_t measured = 0;
        for (std::size_t i = settle; i < r.wet.size();) {
            if (r.crossfading[i]) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < r.wet.size() && !r.crossfading[j]) ++j;
            if (j - i >= min_run) {
                const auto got = zero_crossing_frequency(r.wet, i, j, rate);
                ASSERT_TRUE(got.has_value());
                EXPECT_LT(std::fabs(cents(*got, expected)), 0.5) << "stretch " << i << ".." << j;
                ++measured;
            }
            i = j;
        }
        if (measured < 3) {
            const auto got = zero_crossing_frequency(r.wet, settle, r.wet.size(), rate);
            ASSERT_TRUE(got.has_value());
            EXPECT_LT(std::fabs(cents(*got, expected)), 0.5);
        }
    }
}

}  // namespace
}  // namespace qb::test
