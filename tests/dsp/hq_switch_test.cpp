#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "signal_helpers.h"

namespace qb::test {
namespace {

// Plucked two-voice material with an attack every quarter second, so the
// heads drift, splice and place attacks while they run.
std::array<float, 2> plucked_sample(std::size_t i) {
    const double t = static_cast<double>(i) / 48000.0;
    const double since = std::fmod(t, 0.25);
    const double f = 110.0 * (1.0 + static_cast<double>((i / 12000) % 4) * 0.25);
    double l = 0.0, r = 0.0;
    for (int h = 1; h <= 10; ++h) {
        const double decay = std::exp(-since * (3.0 + 2.0 * h));
        l += std::sin(2.0 * std::numbers::pi * f * h * t) * decay / h;
        r += std::sin(2.0 * std::numbers::pi * 1.5 * f * h * t + h) * decay / h;
    }
    const double n = std::sin(static_cast<double>(i) * 12.9898) * 43758.5453;
    const double noise = (n - std::floor(n) - 0.5) * std::exp(-since * 200.0);
    return {static_cast<float>(0.25 * l + 0.05 * noise), static_cast<float>(0.2 * r - 0.05 * noise)};
}

struct Out {
    std::vector<float> wet[2];
    std::vector<float> dry[2];
};

void run(SpliceShifter& s, std::size_t from, std::size_t n, float ratio, Out* out) {
    for (std::size_t i = from; i < from + n; ++i) {
        const std::array<float, 2> x = plucked_sample(i);
        for (std::size_t c = 0; c < 2; ++c) {
            const WetDry wd = s.process_channel(c, x[c]);
            if (out != nullptr) {
                out->wet[c].push_back(wd.wet);
                out->dry[c].push_back(wd.dry);
            }
        }
        s.control_step(ratio);
    }
}

// In HQ the splice shifter's heads are not heard, so they stay where the mode
// change put them. What a later switch back finds must be what it found when
// the heads kept running through HQ, as they do in Studio, whose timings HQ
// shares: the same rings, detector and formant analysis. The one difference:
// a formant correction that runs on into Studio recolours from rest, as it
// does when it switches on, where it used to go on from filter states that
// followed the heads through HQ. That only shows in the first milliseconds,
// under the plug-in's 5 ms mode fade (weighted with it here).
TEST(HqSwitch, LeavingHqPlaysAsIfTheHeadsHadRunThroughIt) {
    struct Case {
        EngineMode to;
        bool formant;
    };
    const Case cases[] = {{EngineMode::Studio, false}, {EngineMode::Live, false}, {EngineMode::Classic, false},
                          {EngineMode::Studio, true},  {EngineMode::Live, true},  {EngineMode::Classic, true}};
    constexpr float kRatio = 0.84089642f;  // -3 semitones
    constexpr std::size_t kBefore = 8000, kInHq = 30000, kAfter = 24000;
    constexpr std::size_t kFade = 240;  // the plug-in's mode fade at 48 kHz
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "to mode " << static_cast<int>(c.to) << ", formant " << c.formant);
        auto idle = make_shifter(2, 48000.0f, EngineMode::Studio);
        auto running = make_shifter(2, 48000.0f, EngineMode::Studio);
        for (SpliceShifter* s : {idle.get(), running.get()}) {
            s->formant_target = c.formant ? 1.0f : 0.0f;
            run(*s, 0, kBefore, kRatio, nullptr);
        }
        idle->apply_mode(EngineMode::HQ);
        running->apply_mode(EngineMode::Studio);
        run(*idle, kBefore, kInHq, kRatio, nullptr);
        run(*running, kBefore, kInHq, kRatio, nullptr);
        ASSERT_EQ(running->formant_mix, c.formant ? 1.0f : 0.0f);
        // The heads that ran spliced and placed attacks on the way.
        ASSERT_GT(running->delay_a, running->min_delay);

        Out a, b;
        for (SpliceShifter* s : {idle.get(), running.get()}) {
            s->apply_mode(c.to);
            s->formant_target = c.to != EngineMode::Live && c.formant ? 1.0f : 0.0f;
        }
        run(*idle, kBefore + kInHq, kAfter, kRatio, &a);
        run(*running, kBefore + kInHq, kAfter, kRatio, &b);

        const bool recolours_from_rest = c.formant && c.to == EngineMode::Studio;
        for (std::size_t ch = 0; ch < 2; ++ch) {
            ASSERT_EQ(a.dry[ch], b.dry[ch]);
            if (!recolours_from_rest) {
                ASSERT_EQ(a.wet[ch], b.wet[ch]);
                continue;
            }
            // Under the fade, the difference stays well below the signal and
            // the switch clicks no more than it did; after the fade the
            // difference is gone but for rounding.
            double diff = 0.0, sig = 0.0, click_a = 0.0, click_b = 0.0, late = 0.0;
            for (std::size_t i = 0; i < kAfter; ++i) {
                const double wa = a.wet[ch][i], wb = b.wet[ch][i];
                if (i < kFade) {
                    const double g = static_cast<double>(i) / kFade;
                    diff += g * g * (wa - wb) * (wa - wb);
                    sig += g * g * wb * wb;
                    if (i > 0) {
                        const double g0 = static_cast<double>(i - 1) / kFade;
                        click_a += std::pow(g * wa - g0 * a.wet[ch][i - 1], 2.0);
                        click_b += std::pow(g * wb - g0 * b.wet[ch][i - 1], 2.0);
                    }
                } else if (i >= 10 * kFade) {
                    late = std::fmax(late, std::fabs(wa - wb));
                }
            }
            EXPECT_LT(10.0 * std::log10(diff / sig), -20.0);
            EXPECT_NEAR(10.0 * std::log10(click_a / click_b), 0.0, 0.5);
            EXPECT_LT(late, 1e-6);
        }
    }
}

}  // namespace
}  // namespace qb::test
