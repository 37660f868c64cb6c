#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "signal_helpers.h"

namespace qb::test {
namespace {

std::size_t peak_index(const std::vector<float>& x) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < x.size(); ++i) {
        if (std::fabs(x[i]) > std::fabs(x[best])) best = i;
    }
    return best;
}

std::vector<float> click_after_quiet(std::size_t n, std::size_t at) {
    std::vector<float> in(n, 0.0f);
    in[at] = 1.0f;
    return in;
}

float drop_ratio(double semitones) { return static_cast<float>(std::pow(2.0, semitones / 12.0)); }

struct ClickCase {
    std::size_t at;
    double semitones;
};

// Studio hides its latency behind host compensation, so an attack must sound
// exactly target_delay (600 samples at 48 kHz) after it was played, wherever
// the drifting head happened to be, and unsmeared.
TEST(AttackPlacement, StudioAttackSoundsAtTargetDelay) {
    const ClickCase cases[] = {{3000, -1.0}, {6000, -2.0}, {9000, -5.0}, {7000, -12.0}, {5000, -12.5}};
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at << " " << c.semitones);
        auto s = make_shifter(1, 48000.0f, EngineMode::Studio);
        const Rendered r = render(*s, click_after_quiet(c.at + 3000, c.at), drop_ratio(c.semitones));
        EXPECT_EQ(peak_index(r.wet), c.at + 600);
        EXPECT_NEAR(r.wet[c.at + 600], 1.0f, 1e-5f);
        EXPECT_EQ(r.delay_a[c.at + 600], 600.0);
    }
}

TEST(AttackPlacement, StudioCutsARunningCrossfadeShort) {
    auto s = make_shifter(1, 48000.0f, EngineMode::Studio);
    const std::size_t at = 3000;
    const auto in = click_after_quiet(at + 3000, at);
    const float ratio = drop_ratio(-3.0);
    Rendered before = render(*s, std::vector<float>(in.begin(), in.begin() + at - 10), ratio);
    s->start_crossfade(900.0, 0.0f, 1152.0f);
    const Rendered after = render(*s, std::vector<float>(in.begin() + at - 10, in.end()), ratio);
    // Reported 24 samples late with its look-back of 24, the attack must be
    // placed 408 samples after it began, so the crossfade has to end within
    // 408 - 24 - 24 = 360 samples of the report.
    std::size_t end = 0;
    while (after.crossfading[end]) ++end;
    EXPECT_LE(end, 10u + 1u + 360u);
    EXPECT_EQ(peak_index(after.wet), 10u + 600u);
    EXPECT_NEAR(after.wet[610], 1.0f, 1e-5f);
}

// Live jumps head A at once to just before the attack: it sounds min_delay +
// pre_roll + the look-back (3 + 72 + 24 = 99 samples, about 2 ms) late.
TEST(AttackPlacement, LiveAttackComesThroughAbout2msLate) {
    const ClickCase cases[] = {{3000, -1.0}, {6000, -2.0}, {9000, -7.0}, {5000, -12.0}};
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at << " " << c.semitones);
        auto s = make_shifter(1, 48000.0f, EngineMode::Live);
        const Rendered r = render(*s, click_after_quiet(c.at + 2000, c.at), drop_ratio(c.semitones));
        EXPECT_EQ(peak_index(r.wet), c.at + 99);
        EXPECT_NEAR(std::fabs(r.wet[c.at + 99]), 1.0f, 1e-3f);
    }
}

// With head A within the jump tolerance (or short of the target) Live does
// not jump; it freezes the head until the attack has reached it.
TEST(AttackPlacement, LiveHeadAlreadyCloseOnlyHolds) {
    auto s = make_shifter(1, 48000.0f, EngineMode::Live);
    const std::size_t at = 600;
    const auto in = click_after_quiet(at + 1000, at);
    const float ratio = drop_ratio(-2.0);
    render(*s, std::vector<float>(in.begin(), in.begin() + at + 1), ratio);
    ASSERT_FALSE(s->crossfading);
    ASSERT_EQ(s->pending_kind, OnsetKind::NoOnset);
    const double head = s->delay_a;
    EXPECT_LT(head, 99.0);
    EXPECT_EQ(s->hold_countdown, static_cast<std::uint64_t>(head - 24.000002f) + 96u);
    const Rendered r = render(*s, std::vector<float>(in.begin() + at + 1, in.end()), ratio);
    EXPECT_EQ(peak_index(r.wet) + at + 1, at + static_cast<std::size_t>(std::lround(head)));
}

// Once the hold is over, head A drifts again, but comes back to the full
// speed along a smoothstep over 3 ms (144 samples at 48 kHz): no step in the
// playback speed, and no slower return that would leave it behind.
TEST(AttackPlacement, DriftComesBackOver3msAfterAHold) {
    auto s = make_shifter(1, 48000.0f, EngineMode::Live);
    const std::size_t at = 600;
    const auto in = click_after_quiet(at + 1000, at);
    const float ratio = drop_ratio(-2.0);
    render(*s, std::vector<float>(in.begin(), in.begin() + at + 1), ratio);
    ASSERT_GT(s->hold_countdown, 0u);
    const Rendered r = render(*s, std::vector<float>(in.begin() + at + 1, in.end()), ratio);
    ASSERT_EQ(std::find(r.crossfading.begin(), r.crossfading.end(), true), r.crossfading.end());

    const double full = 1.0 - static_cast<double>(ratio);
    std::size_t first = 0;  // the first sample whose delay moved since the one before
    while (r.delay_a[first + 1] == r.delay_a[first]) ++first;
    ASSERT_LT(first + 300, r.delay_a.size());
    const auto step = [&](std::size_t k) { return r.delay_a[first + k] - r.delay_a[first + k - 1]; };
    for (std::size_t k = 1; k <= 144; ++k) {
        const double x = static_cast<double>(k) / 144.0;
        ASSERT_NEAR(step(k), full * x * x * (3.0 - 2.0 * x), 1e-9 * full) << k;
    }
    for (std::size_t k = 146; k < 300; ++k) ASSERT_EQ(step(k), full) << k;
}

// A high-band attack in Live cuts a running crossfade to end within 0.75 ms
// (36 samples at 48 kHz), so the attack is not smeared by it.
TEST(AttackPlacement, LiveCutsARunningCrossfadeToThreeQuartersOfAMillisecond) {
    auto s = make_shifter(1, 48000.0f, EngineMode::Live);
    const std::size_t at = 3000;
    const auto in = click_after_quiet(at + 500, at);
    const float ratio = drop_ratio(-4.0);
    render(*s, std::vector<float>(in.begin(), in.begin() + at - 10), ratio);
    s->start_crossfade(40.0, 0.0f, 576.0f);
    const Rendered r = render(*s, std::vector<float>(in.begin() + at - 10, in.end()), ratio);
    std::size_t end = 0;
    while (r.crossfading[end]) ++end;
    EXPECT_GT(end, 10u);
    EXPECT_LE(end, 10u + 1u + 36u);
}

// Classic never steers by attacks, and splices only when head A has drifted
// to max_delay (1440 at 48 kHz), jumping back at least min_jump (720) under a
// 720-sample crossfade.
TEST(ClassicSplices, OnlyAtMaxDelayWithTheFixedCrossfade) {
    auto s = make_shifter(1, 48000.0f, EngineMode::Classic);
    const float ratio = drop_ratio(-1.0);
    const auto in = sine(330.0, 48000.0, 120000);
    std::vector<std::size_t> splices;
    double previous = s->delay_a;
    for (std::size_t i = 0; i < in.size(); ++i) {
        s->process_channel(0, in[i]);
        s->control_step(ratio);
        if (s->delay_a < previous - 1.0) {
            splices.push_back(i);
            EXPECT_GE(previous, 1440.0);
            EXPECT_LT(previous, 1440.0 + 48.0 * (1.0 - ratio) + 1e-9);
            EXPECT_GE(previous - s->delay_a, 720.0);
            EXPECT_EQ(s->xfade_len, 720.0f);
        }
        ASSERT_EQ(s->pending_kind, OnsetKind::NoOnset);
        previous = s->delay_a;
    }
    ASSERT_GE(splices.size(), 2u);
    // From 3 to 1440 samples of delay at 1 - 2^(-1/12) per sample.
    EXPECT_NEAR(static_cast<double>(splices[0]), 1437.0 / (1.0 - ratio), 48.0);
}

// An attack that head A is about to play postpones Classic's forced splice,
// but by no more than 5 ms of extra drift.
TEST(ClassicSplices, AttackNearTheHeadPostponesTheSplice) {
    const float ratio = drop_ratio(-1.0);
    auto probe = make_shifter(1, 48000.0f, EngineMode::Classic);
    std::size_t first = 0;
    for (std::size_t i = 0;; ++i) {
        probe->process_channel(0, 0.0f);
        probe->control_step(ratio);
        if (probe->crossfading) {
            first = i;
            break;
        }
    }
    // A click that the head reads just as the splice is due.
    const std::size_t at = first - 1440 + 10;
    auto s = make_shifter(1, 48000.0f, EngineMode::Classic);
    const auto in = click_after_quiet(first + 6000, at);
    std::size_t spliced = 0;
    double at_splice = 0.0;
    for (std::size_t i = 0; i < in.size() && spliced == 0; ++i) {
        const double d = s->delay_a;
        s->process_channel(0, in[i]);
        s->control_step(ratio);
        if (s->crossfading) {
            spliced = i;
            at_splice = d;
        }
    }
    EXPECT_GT(spliced, first);
    EXPECT_GT(at_splice, 1440.0);
    EXPECT_LT(at_splice, 1440.0 + 240.0 + 1.0);
}

}  // namespace
}  // namespace qb::test
