#include "detector/transient_detector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr float kRate = 48000.0f;
constexpr double kTwoPi = 6.283185307179586;

struct Report {
    std::size_t at;
    qb::OnsetKind kind;
    float look_back;
};

// Feeds a mono signal (level = |x|, signal = x) and collects every onset.
std::vector<Report> run(qb::TransientDetector& d, const std::vector<float>& x) {
    std::vector<Report> out;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const qb::Onset o = d.step(std::fabs(x[i]), x[i]);
        if (o.kind != qb::OnsetKind::NoOnset) out.push_back({i, o.kind, o.look_back});
    }
    return out;
}

std::vector<float> silence(std::size_t n) { return std::vector<float>(n, 0.0f); }

// Decaying bright string: harmonics of f with a sharp start, amplitude a.
std::vector<float> bright_pluck(std::size_t start, std::size_t n, double f, double a) {
    std::vector<float> x(n, 0.0f);
    for (std::size_t i = start; i < n; ++i) {
        const double t = static_cast<double>(i - start) / kRate;
        double s = 0.0;
        for (int k = 1; k <= 20; ++k) s += std::sin(kTwoPi * f * k * t) / k;
        x[i] = static_cast<float>(a * std::exp(-t / 0.3) * s);
    }
    return x;
}

TEST(TransientDetector, CreationMatchesConfigureAt48k) {
    qb::TransientDetector fresh;
    qb::TransientDetector configured;
    configured.configure(44100.0f);
    configured.configure(48000.0f);
    EXPECT_EQ(fresh.refractory, 2400u);
    EXPECT_EQ(fresh.high_look_back, 24.000002f);
    EXPECT_EQ(fresh.broad_look_back, 96.00001f);
    // clang-format off
    const float fresh_coeffs[] = {fresh.broad_attack, fresh.fast_release, fresh.slow_coeff,
                                  fresh.high_attack,  fresh.broad_rise,   fresh.broad_fall,
                                  fresh.high_rise,    fresh.high_fall,    fresh.hp.a1,
                                  fresh.hp.a2,        fresh.hp.b0,        fresh.hp.b1,
                                  fresh.hp.b2};
    const float conf_coeffs[] = {configured.broad_attack, configured.fast_release, configured.slow_coeff,
                                 configured.high_attack,  configured.broad_rise,   configured.broad_fall,
                                 configured.high_rise,    configured.high_fall,    configured.hp.a1,
                                 configured.hp.a2,        configured.hp.b0,        configured.hp.b1,
                                 configured.hp.b2};
    // clang-format on
    for (std::size_t i = 0; i < std::size(fresh_coeffs); ++i) EXPECT_EQ(fresh_coeffs[i], conf_coeffs[i]) << i;
    EXPECT_TRUE(fresh.armed);
    EXPECT_FALSE(fresh.hold_mode);
}

// Each follower's coefficient is 1 - exp(-1 / (T x rate)), taken in single
// precision in that order, for its own time constant.
TEST(TransientDetector, FollowerCoefficientsFollowTheirTimeConstants) {
    qb::TransientDetector d;
    d.configure(kRate);
    struct Case {
        const char* name;
        float value;
        float seconds;
    };
    const Case cases[] = {{"broad_attack", d.broad_attack, 0.0005f}, {"fast_release", d.fast_release, 0.005f},
                          {"slow_coeff", d.slow_coeff, 0.03f},       {"high_attack", d.high_attack, 0.0002f},
                          {"broad_rise", d.broad_rise, 0.01f},       {"broad_fall", d.broad_fall, 0.1f},
                          {"high_rise", d.high_rise, 0.002f},        {"high_fall", d.high_fall, 0.05f}};
    for (const Case& c : cases) {
        const float span = c.seconds * kRate;
        const float q = -1.0f / span;
        const float expect = 1.0f - std::exp(q);
        EXPECT_EQ(c.value, expect) << c.name;
    }
}

// Both high-pass sections are a Butterworth high-pass at 2 kHz.
TEST(TransientDetector, HighPassIsButterworthAt2kHz) {
    qb::TransientDetector d;
    d.configure(kRate);
    const double w = kTwoPi * 2000.0 / kRate;
    const double alpha = std::sin(w) / std::sqrt(2.0);
    const double a0 = 1.0 + alpha;
    const double expect[] = {-2.0 * std::cos(w) / a0, (1.0 - alpha) / a0, (1.0 + std::cos(w)) * 0.5 / a0,
                             -(1.0 + std::cos(w)) / a0, (1.0 + std::cos(w)) * 0.5 / a0};
    const float got[] = {d.hp.a1, d.hp.a2, d.hp.b0, d.hp.b1, d.hp.b2};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(got[i], expect[i], 1e-6) << i;
}

// A detector whose envelopes stand where a case puts them: the fast ones
// take each step's input at once, the slow and smoothed ones stay put, and
// the high-pass lets the signal through. One step then shows the decision
// rules on their own.
struct Envelopes {
    float level, signal;          // this step's input: the new fast envelopes
    float broad_slow, high_slow;  // held
    float broad_prev, high_prev;  // the smoothed envelopes of the step before
    float peak = 0.0f;
    bool armed = true, hold = false;
    std::uint64_t refractory_left = 0;
};

qb::Onset step_frozen(const Envelopes& e, qb::TransientDetector& d) {
    d.broad_attack = d.fast_release = d.high_attack = 1.0f;
    d.slow_coeff = d.broad_rise = d.broad_fall = d.high_rise = d.high_fall = 0.0f;
    d.hp = {.a1 = 0.0f, .a2 = 0.0f, .b0 = 1.0f, .b1 = 0.0f, .b2 = 0.0f};
    d.broad_slow = e.broad_slow;
    d.high_slow = e.high_slow;
    d.broad_smooth = e.broad_prev;
    d.high_smooth = e.high_prev;
    d.peak_hold = e.peak;
    d.armed = e.armed;
    d.hold_mode = e.hold;
    d.refractory_left = e.refractory_left;
    return d.step(e.level, e.signal);
}

TEST(TransientDetector, DecisionRulesAtTheirThresholds) {
    using K = qb::OnsetKind;
    struct Case {
        const char* rule;
        Envelopes e;
        K expect;
    };
    // Each rule is probed a few per cent either side of its threshold.
    // clang-format off
    const Case cases[] = {
        {"high band above its floor", {0.0f, 0.00031f, 0, 0, 0, 0}, K::HighBand},
        {"high band below its floor", {0.0f, 0.00029f, 0, 0, 0, 0}, K::NoOnset},
        {"high band over 4 x its slow envelope", {0.0f, 0.01f, 0, 0.01f / 4.1f, 0, 0}, K::HighBand},
        {"high band under 4 x its slow envelope", {0.0f, 0.01f, 0, 0.01f / 3.9f, 0, 0}, K::NoOnset},
        {"high band over 5 % of the level", {0.01f / 0.051f, 0.01f, 0, 0, 0, 0}, K::HighBand},
        {"high band under 5 % of the level", {0.01f / 0.049f, 0.01f, 0, 0, 0, 0}, K::Broadband},
        {"hold: high band over 2 x its smoothed envelope", {0.0f, 0.01f, 0, 0, 0, 0.01f / 2.1f, 0, true, true},
         K::HighBand},
        {"hold: high band under 2 x its smoothed envelope", {0.0f, 0.01f, 0, 0, 0, 0.01f / 1.9f, 0, true, true},
         K::NoOnset},
        {"level above its floor", {0.00101f, 0.0f, 0, 0, 0, 0}, K::Broadband},
        {"level below its floor", {0.00099f, 0.0f, 0, 0, 0, 0}, K::NoOnset},
        {"level over 3 x its slow envelope", {0.1f, 0.0f, 0.1f / 3.1f, 0, 0, 0}, K::Broadband},
        {"level under 3 x its slow envelope", {0.1f, 0.0f, 0.1f / 2.9f, 0, 0, 0}, K::NoOnset},
        {"hold: level over 2 x its smoothed envelope", {0.1f, 0.0f, 0, 0, 0.1f / 2.1f, 0, 0, true, true},
         K::Broadband},
        {"hold: level under 2 x its smoothed envelope", {0.1f, 0.0f, 0, 0, 0.1f / 1.9f, 0, 0, true, true},
         K::NoOnset},
        {"one sample of refractory left", {0.0f, 0.01f, 0, 0, 0, 0, 0, true, false, 1}, K::HighBand},
        {"two samples of refractory left", {0.0f, 0.01f, 0, 0, 0, 0, 0, true, false, 2}, K::NoOnset},
    };
    // clang-format on
    for (const Case& c : cases) {
        qb::TransientDetector d;
        EXPECT_EQ(step_frozen(c.e, d).kind, c.expect) << c.rule;
    }
}

TEST(TransientDetector, ReArmingRulesAtTheirThresholds) {
    struct Case {
        const char* rule;
        Envelopes e;
        bool armed, hold;
    };
    // Disarmed, with refractory time left so that no onset interferes.
    // clang-format off
    const Case cases[] = {
        {"both settled within 1.5 x", {1.0f, 0.1f, 1.0f / 1.45f, 0.1f / 1.45f, 0, 0, 0, false, false, 9}, true, false},
        {"level not settled", {1.0f, 0.1f, 1.0f / 1.55f, 0.1f / 1.45f, 0, 0, 0, false, false, 9}, false, false},
        {"high band under a quarter of its peak", {1.0f, 0.1f, 1.0f / 1.45f, 0.1f / 1.55f, 0, 0, 0.1f / 0.24f, false,
         false, 9}, true, true},
        {"high band over a quarter of its peak", {1.0f, 0.1f, 1.0f / 1.45f, 0.1f / 1.55f, 0, 0, 0.1f / 0.26f, false,
         false, 9}, false, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        qb::TransientDetector d;
        step_frozen(c.e, d);
        EXPECT_EQ(d.armed, c.armed) << c.rule;
        EXPECT_EQ(d.hold_mode, c.hold) << c.rule;
    }
}

TEST(TransientDetector, HighPassBlocksLowAndPassesHigh) {
    // Steady-state peak of the rectified high band at 100 Hz and 8 kHz.
    auto gain = [](double f) {
        qb::TransientDetector d;
        double peak = 0.0;
        for (int i = 0; i < 48000; ++i) {
            const float x = static_cast<float>(std::sin(kTwoPi * f * i / kRate));
            d.step(0.0f, x);
            if (i > 24000) peak = std::max(peak, static_cast<double>(d.high_fast));
        }
        return peak;
    };
    EXPECT_LT(gain(100.0), 1e-4);
    EXPECT_GT(gain(8000.0), 0.9);
}

TEST(TransientDetector, ImpulseIsHighBandAtItsSample) {
    qb::TransientDetector d;
    std::vector<float> x = silence(6000);
    x[1000] = 1.0f;
    const auto r = run(d, x);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].at, 1000u);
    EXPECT_EQ(r[0].kind, qb::OnsetKind::HighBand);
    EXPECT_EQ(r[0].look_back, 24.000002f);
}

TEST(TransientDetector, BrightPluckIsHighBandAtOnset) {
    qb::TransientDetector d;
    const auto r = run(d, bright_pluck(2000, 24000, 196.0, 0.5));
    ASSERT_GE(r.size(), 1u);
    EXPECT_EQ(r[0].kind, qb::OnsetKind::HighBand);
    EXPECT_GE(r[0].at, 2000u);
    EXPECT_LE(r[0].at, 2000u + 24u);  // within the reported look-back
    // The ringing string is not taken for further picks.
    EXPECT_EQ(r.size(), 1u);
}

TEST(TransientDetector, SlowRisingLowToneIsBroadband) {
    qb::TransientDetector d;
    std::vector<float> x = silence(24000);
    const std::size_t start = 2000;
    for (std::size_t i = start; i < x.size(); ++i) {
        const double t = static_cast<double>(i - start) / kRate;
        const double env = std::min(1.0, t / 0.01);  // 10 ms rise
        x[i] = static_cast<float>(0.5 * env * std::sin(kTwoPi * 82.4 * t));
    }
    const auto r = run(d, x);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].kind, qb::OnsetKind::Broadband);
    EXPECT_EQ(r[0].look_back, 96.00001f);
    EXPECT_GT(r[0].at, start);
    EXPECT_LT(r[0].at, start + 480u);
}

TEST(TransientDetector, NothingBelowTheFloors) {
    // Abrupt starts, but quieter than both absolute floors: never an onset.
    struct Case {
        double freq, amp;
    };
    for (const Case c : {Case{82.4, 0.0009}, Case{3000.0, 0.00025}, Case{0.0, 0.0}}) {
        qb::TransientDetector d;
        std::vector<float> x = silence(48000);
        for (std::size_t i = 1000; i < x.size(); ++i)
            x[i] = static_cast<float>(c.amp * std::sin(kTwoPi * c.freq * (i - 1000) / kRate + 1.0));
        EXPECT_TRUE(run(d, x).empty()) << c.freq << " Hz at " << c.amp;
    }
}

TEST(TransientDetector, RefractoryKeepsOnsetsApart) {
    // An onset at n blocks reports up to n + 2399: a second click inside that
    // window is reported only once the window ends, one on its edge at once.
    for (const std::size_t gap : {std::size_t{2399}, std::size_t{2400}}) {
        qb::TransientDetector d;
        std::vector<float> x = silence(8000);
        x[1000] = 1.0f;
        x[1000 + gap] = 1.0f;
        const auto r = run(d, x);
        ASSERT_EQ(r.size(), 2u) << "gap " << gap;
        EXPECT_EQ(r[1].at, 1000u + 2400u) << "gap " << gap;
    }
}

TEST(TransientDetector, NaNSilencesUntilReset) {
    qb::TransientDetector d;
    d.step(std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN());
    std::vector<float> x = silence(6000);
    x[100] = 1.0f;
    EXPECT_TRUE(run(d, x).empty());
    EXPECT_EQ(d.peak_hold, 0.0f);
    d.reset();
    const auto r = run(d, x);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].at, 100u);
}

TEST(TransientDetector, HoldModeNeedsTwiceTheSmoothedEnvelope) {
    // Steady level; a click, then a bright tone swelling under it. The swell
    // keeps the high band's fast envelope above its slow one, so after the
    // click the detector re-arms in hold mode. A second, weaker click is then
    // ignored (it would count when normally armed); a strong one is reported.
    const std::size_t click = 48000, second = click + 3600;
    auto scenario = [&](float second_click, bool force_normal) {
        qb::TransientDetector d;
        std::vector<Report> r;
        bool saw_hold = false;
        for (std::size_t i = 0; i < click + 6000; ++i) {
            // The level's own onset leaves a silent high band, which never
            // settles below its slow envelope; an earlier click gives it a decay.
            float x = i == click / 2 ? 1.0f : 0.0f;
            if (i >= click) {
                const double t = static_cast<double>(i - click) / kRate;
                x += static_cast<float>(0.001 * std::exp(t / 0.02) * std::sin(kTwoPi * 4000.0 * t));
            }
            if (i == click) x += 1.0f;
            if (i == second) x += second_click;
            if (i == second && force_normal) d.hold_mode = false;
            const qb::Onset o = d.step(0.2f, x);
            if (i > click && i < second && d.armed && d.hold_mode) saw_hold = true;
            if (i >= click && o.kind != qb::OnsetKind::NoOnset) r.push_back({i, o.kind, o.look_back});
        }
        EXPECT_TRUE(saw_hold);
        return r;
    };
    const auto weak = scenario(0.2f, false);
    ASSERT_EQ(weak.size(), 1u);
    EXPECT_EQ(weak[0].at, click);
    const auto weak_normal = scenario(0.2f, true);
    ASSERT_EQ(weak_normal.size(), 2u);
    EXPECT_EQ(weak_normal[1].at, second);
    const auto strong = scenario(1.0f, false);
    ASSERT_EQ(strong.size(), 2u);
    EXPECT_EQ(strong[1].at, second);
    EXPECT_EQ(strong[1].kind, qb::OnsetKind::HighBand);
}

}  // namespace
