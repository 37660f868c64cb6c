// The scope strip: its trigger, its automatic gain, and frames of silence,
// a full-scale sine and samples that are not numbers.
#include "editor/sections/scope_display.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "editor/widgets/palette.h"
#include "editor_instance.h"

using namespace qb;
using testsupport::pixel_at;
using testsupport::Rgba;

namespace {

// These non-finite values are fed into traces to check that the trigger, the peak and the drawing
// skip them.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

// A sine of `amplitude` with `period` scope points, its phase at index 0 set so
// that it rises through zero at `crossing`.
std::vector<float> sine(float amplitude, float period, float crossing) {
    std::vector<float> t(TRACE_LEN);
    for (std::size_t k = 0; k < t.size(); ++k)
        t[k] = amplitude * std::sin(2.0f * std::numbers::pi_v<float> * (static_cast<float>(k) - crossing) / period);
    return t;
}

TEST(ScopeDisplay, TheWindowStartsAtTheLastRisingCrossingAtOrBelow399) {
    struct Case {
        const char* what;
        std::vector<float> trace;
        std::size_t start;
    };
    std::vector<Case> cases;
    // Each case implies the rule: the start is the largest k up to 399 with trace[k-1] < 0 and
    // trace[k] >= 0, or 400 when there is none. So silence and a crossing only at 450 both give
    // 400.
    cases.push_back({"silence", std::vector<float>(TRACE_LEN, 0.0f), 400});
    cases.push_back({"sine rising at 390.5, 330.5, ...", sine(0.5f, 60.0f, 390.5f), 391});
    std::vector<float> only_late(TRACE_LEN, -0.2f);
    std::fill(only_late.begin() + 450, only_late.end(), 0.2f);
    cases.push_back({"only crossing at 450", only_late, 400});
    std::vector<float> at_zero(TRACE_LEN, 0.5f);
    at_zero[199] = -0.1f;
    at_zero[200] = 0.0f;
    // The rule needs the earlier sample strictly below zero and the later one at or above it. So
    // -0.1 then 0.0 counts, while 0.0 then 0.1 does not and falls back to the rise at 151.
    cases.push_back({"-0.1 then 0.0 crosses", at_zero, 200});
    std::vector<float> from_zero(TRACE_LEN, 0.5f);
    from_zero[150] = -0.5f;
    from_zero[199] = 0.0f;
    from_zero[200] = 0.1f;
    cases.push_back({"0.0 then 0.1 does not", from_zero, 151});
    std::vector<float> first(TRACE_LEN, 0.5f);
    first[0] = -0.5f;
    cases.push_back({"crossing at 1", first, 1});
    std::vector<float> last(TRACE_LEN, -0.5f);
    std::fill(last.begin() + 399, last.end(), 0.5f);
    cases.push_back({"crossing at 399", last, 399});
    std::vector<float> nan_before(TRACE_LEN, 0.5f);
    nan_before[299] = NaN;
    nan_before[99] = -0.5f;
    // A NaN compares false both ways, so a NaN at 299 followed by 0.5 is no crossing. The rise at
    // 100 wins.
    cases.push_back({"NaN before a rise never matches", nan_before, 100});
    std::vector<float> nan_after(TRACE_LEN, -0.5f);
    nan_after[300] = NaN;
    cases.push_back({"NaN after a fall never matches", nan_after, 400});
    for (const Case& c : cases) EXPECT_EQ(scope_window_start(c.trace), c.start) << c.what;
}

TEST(ScopeDisplay, ThePeakCoversBothTracesOverTheWindowAndSkipsWhatIsNotANumber) {
    std::vector<float> in(TRACE_LEN, 0.1f), out(TRACE_LEN, -0.2f);
    in[399] = 5.0f;  // just before the window
    out[700 - 1] = -0.3f;
    in[500] = NaN;
    out[501] = INF;
    in[502] = -INF;
    // With start 400 the 5.0 at 399 is outside the window, and the infinities and the NaN are
    // skipped. That leaves out's -0.3 at 699. With start 100 the 5.0 is inside.
    EXPECT_FLOAT_EQ(scope_peak(in, out, 400), 0.3f);
    EXPECT_FLOAT_EQ(scope_peak(in, out, 100), 5.0f);
    std::vector<float> all_nan(TRACE_LEN, NaN);
    // With nothing finite to measure, the peak is 0.
    EXPECT_EQ(scope_peak(all_nan, all_nan, 400), 0.0f);
}

TEST(ScopeDisplay, TheGainEasesTowardTheWindowsPeakAndNeverPast18) {
    // Silence: 1.0, 3.55, 5.72, 7.56, ... toward 18.
    float g = 1.0f;
    // Each call moves 15% of the way toward the target: 1 + 0.15 * (18 - 1) = 3.55, then 3.55 +
    // 0.15 * 14.45 = 5.7175.
    for (const float expected : {3.55f, 5.7175f, 7.559875f}) {
        g = next_scope_gain(g, 0.0f);
        EXPECT_NEAR(g, expected, 1e-4f);
    }
    for (int i = 0; i < 300; ++i) g = next_scope_gain(g, 0.0f);
    EXPECT_NEAR(g, 18.0f, 1e-3f);
    // The target is 0.9 / peak, capped at 18. A peak of 0.05 gives exactly 18, and a peak of 0
    // gives the cap.
    EXPECT_NEAR(next_scope_gain(18.0f, 0.05f), 18.0f, 1e-4f);
    // A sine of 0.5 settles at 1.8, which draws its peak 11.7 points out.
    g = 1.0f;
    for (int i = 0; i < 300; ++i) g = next_scope_gain(g, 0.5f);
    EXPECT_NEAR(g, 1.8f, 1e-4f);
    // The strip puts a sample 13 * gain * value points from its centre line. At gain 1.8 a 0.5
    // peak lands at 11.7.
    EXPECT_NEAR(13.0f * g * 0.5f, 11.7f, 1e-3f);
}

// Pixels of the strip that show a trace (outside the IN and OUT labels): the
// output in ACCENT, the input in its cyan.
struct TracePixels {
    int out = 0, in = 0;
    // The extremes start inverted: top at the frame height and bottom at 0. A frame with no output
    // ink leaves them that way.
    int top = 424, bottom = 0;  // rows the output reaches
};

TracePixels trace_pixels(const std::vector<std::uint8_t>& px) {
    TracePixels t;
    for (std::uint32_t y = 50; y < 84; ++y) {
        for (std::uint32_t x = 70; x < 710; ++x) {
            const Rgba c = pixel_at(px, 720, x, y);
            // Columns 70 to 709 leave out the IN and OUT labels, and rows 50 to 83 cover the
            // strip. Strong red with low green counts as output; green above 100 with red below 60
            // counts as input.
            if (c.r > 150 && c.g < 80) {
                ++t.out;
                t.top = std::min<int>(t.top, static_cast<int>(y));
                t.bottom = std::max<int>(t.bottom, static_cast<int>(y));
            }
            if (c.g > 100 && c.r < 60) ++t.in;
        }
    }
    return t;
}

void push_traces(Scope& scope, const std::vector<float>& in, const std::vector<float>& out) {
    for (std::size_t k = 0; k < in.size(); ++k) scope.push(in[k], out[k]);
}

TEST(ScopeDisplay, SilenceSaysSoAndDrawsNoTrace) {
    testsupport::EditorInstance inst;
    auto win = inst.open();
    ASSERT_TRUE(win);
    win->frame({}, 0.0);
    // One easing step from 1.0 with silence gives 3.55. So the gain starts at 1.0, and the first
    // frame takes one step.
    EXPECT_NEAR(inst.ui().scope_gain, 3.55f, 1e-5f);
    win->frame({}, 0.015);
    const auto px = win->read_rgba();
    testsupport::save_png_if_asked("scope_silent", px, 720, 424);
    const TracePixels t = trace_pixels(px);
    EXPECT_EQ(t.out, 0);
    EXPECT_EQ(t.in, 0);
    // "NO SIGNAL" in grey around the middle of the strip; the strip's fill elsewhere.
    int text = 0;
    for (std::uint32_t y = 62; y < 71; ++y)
        for (std::uint32_t x = 320; x < 400; ++x) text += pixel_at(px, 720, x, y).r > 40;
    EXPECT_GT(text, 20);
    EXPECT_EQ(pixel_at(px, 720, 300, 58), (Rgba{8, 7, 12, 255}));
}

TEST(ScopeDisplay, AFullScaleSineSettlesNearTheStripsEdges) {
    testsupport::EditorInstance inst;
    // The output's sine rises 15 points after the input's. Both are pushed before the window
    // opens, so the first frame already sees full traces.
    push_traces(*inst.scope, sine(1.0f, 60.0f, 10.0f), sine(1.0f, 60.0f, 25.0f));
    auto win = inst.open();
    ASSERT_TRUE(win);
    // At 15% per frame, the distance from 1.0 to 0.9 shrinks to 0.1 * 0.85^60, well under 1e-3.
    for (int i = 0; i < 60; ++i) win->frame({}, i * 0.015);
    EXPECT_NEAR(inst.ui().scope_gain, 0.9f, 1e-3f);
    const auto px = win->read_rgba();
    testsupport::save_png_if_asked("scope_sine", px, 720, 424);
    const TracePixels t = trace_pixels(px);
    EXPECT_GT(t.out, 300);
    EXPECT_GT(t.in, 300);
    // Peaks 11.7 points either side of 67: rows 55 and 78, give or take the stroke.
    EXPECT_GE(t.top, 54);
    EXPECT_LE(t.top, 56);
    EXPECT_GE(t.bottom, 78);
    EXPECT_LE(t.bottom, 80);
    // The output's own colour where the stroke is widest.
    int accent = 0;
    for (std::uint32_t y = 50; y < 84; ++y)
        for (std::uint32_t x = 70; x < 710; ++x) accent += pixel_at(px, 720, x, y) == Rgba{232, 23, 58, 255};
    EXPECT_GT(accent, 50);
}

TEST(ScopeDisplay, SamplesThatAreNotNumbersNeitherMoveTheGainNorReachTheEdges) {
    testsupport::EditorInstance clean, faulty;
    const auto in = sine(0.5f, 60.0f, 10.0f);
    auto out = sine(0.5f, 60.0f, 25.0f);
    push_traces(*clean.scope, in, out);
    // Every seventh output sample is replaced: odd indices get NaN, even ones not divisible by 3
    // get +INF, and multiples of 6 get -INF. For example 7 gets NaN, 14 +INF and 42 -INF.
    for (std::size_t k = 0; k < out.size(); k += 7) out[k] = k % 2 ? NaN : (k % 3 ? INF : -INF);
    push_traces(*faulty.scope, in, out);
    auto a = clean.open();
    auto b = faulty.open();
    ASSERT_TRUE(a && b);
    for (int i = 0; i < 30; ++i) {
        a->frame({}, i * 0.015);
        b->frame({}, i * 0.015);
    }
    // Equality is exact, so the non-finite samples must contribute nothing to the peak.
    EXPECT_EQ(faulty.ui().scope_gain, clean.ui().scope_gain);
    const auto px = b->read_rgba();
    testsupport::save_png_if_asked("scope_not_numbers", px, 720, 424);
    const TracePixels t = trace_pixels(px);
    EXPECT_GT(t.out, 300);
    EXPECT_GE(t.top, 54);
    EXPECT_LE(t.bottom, 80);
}

TEST(ScopeDisplay, TracesHoldTheNewestPointsWithTheRingsZerosBeforeThem) {
    testsupport::EditorInstance inst;
    // Values 1 to 100 go into the input and their negatives into the output, with 100 the newest.
    for (int k = 1; k <= 100; ++k) inst.scope->push(static_cast<float>(k), -static_cast<float>(k));
    auto win = inst.open();
    ASSERT_TRUE(win);
    win->frame({}, 0.0);
    const UiState& ui = inst.ui();
    // Write index 100: entry 0 is ring position 1448, entry 699 position 99.
    EXPECT_EQ(ui.in_trace[0], 0.0f);
    EXPECT_EQ(ui.in_trace[599], 0.0f);
    // The last 100 entries hold the pushes oldest first. The 600 before them are ring slots never
    // written, which read as zero.
    EXPECT_EQ(ui.in_trace[600], 1.0f);
    EXPECT_EQ(ui.in_trace[699], 100.0f);
    EXPECT_EQ(ui.out_trace[699], -100.0f);
}

TEST(ScopeDisplay, APeakOfOneTenThousandthIsDrawnAndLessIsSilence) {
    // With crossing 10 and period 60 the peak sits exactly on sample 25. The drawn level is then
    // the level named.
    for (const auto& [level, drawn] : {std::pair{0.0001f, true}, {0.00009f, false}}) {
        SCOPED_TRACE(level);
        testsupport::EditorInstance inst;
        const auto s = sine(level, 60.0f, 10.0f);  // its peak falls on a sample
        push_traces(*inst.scope, s, s);
        auto win = inst.open();
        ASSERT_TRUE(win);
        win->frame({}, 0.0);
        win->frame({}, 0.015);
        // Any output pixel counts as drawn. 0.0001 must draw a trace, and 0.00009 must leave the
        // strip without one.
        EXPECT_EQ(trace_pixels(win->read_rgba()).out > 0, drawn);
    }
}

}  // namespace
