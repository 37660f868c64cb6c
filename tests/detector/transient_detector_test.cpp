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
    const float fresh_coeffs[] = {fresh.broad_attack, fresh.fast_release, fresh.slow_coeff,
                                  fresh.high_attack,  fresh.broad_rise,   fresh.broad_fall,
                                  fresh.high_rise,    fresh.high_fall,    fresh.hp_a1,
                                  fresh.hp_a2,        fresh.hp_b0,        fresh.hp_b1,
                                  fresh.hp_b2};
    const float conf_coeffs[] = {configured.broad_attack, configured.fast_release, configured.slow_coeff,
                                 configured.high_attack,  configured.broad_rise,   configured.broad_fall,
                                 configured.high_rise,    configured.high_fall,    configured.hp_a1,
                                 configured.hp_a2,        configured.hp_b0,        configured.hp_b1,
                                 configured.hp_b2};
    for (std::size_t i = 0; i < std::size(fresh_coeffs); ++i) EXPECT_EQ(fresh_coeffs[i], conf_coeffs[i]) << i;
    EXPECT_TRUE(fresh.armed);
    EXPECT_FALSE(fresh.hold_mode);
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
    struct Case { double freq, amp; };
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
