#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "dsp/correlation_kernel.h"
#include "signal_helpers.h"

namespace qb::test {
namespace {

// Fills the rings with `in` at ratio 1 (the heads stay put and no splice is
// accepted, so only the history matters).
void feed(SpliceShifter& s, const std::vector<float>& in) {
    for (float x : in) {
        s.process_channel(0, x);
        s.control_step(1.0f);
    }
}

std::vector<float> periodic(std::size_t period, std::size_t n) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-0.5f, 0.5f);
    std::vector<float> cycle(period);
    for (float& v : cycle) v = u(rng);
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = cycle[i % period];
    return out;
}

TEST(CorrelationKernel, ManyCandidatesAtOnceEqualThePlainLoopBitForBit) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> ref(300), wt(300 * 4), region(300 + 399 + 7);
    for (float& v : ref) v = u(rng);
    for (float& v : wt) v = u(rng) * u(rng);
    for (float& v : region) v = u(rng);
    for (std::size_t stride : {1u, 4u}) {
        for (std::size_t count : {1u, 7u, 8u, 9u, 33u, 64u, 70u, 399u}) {
            std::vector<float> dot(count), en(count);
            dots_many(ref.data(), region.data(), 300, count, dot.data());
            energies_many(wt.data(), stride, region.data(), 300, count, en.data());
            if (stride == 1) {
                float side_plain = 0.0f;
                for (std::size_t k = 0; k < 300; ++k) side_plain += wt[k] * (ref[k] * ref[k]);
                // One pass for both, with and without the side window; unit
                // weights skip their multiply and must still give the bits
                // of the plain loop over weights of one.
                std::vector<float> dot2(count), en2(count), ones(300, 1.0f), dot1(count), en1(count);
                float side2 = -1.0f, side1 = 0.0f, side1_plain = 0.0f;
                dots_and_energies(ref.data(), region.data(), 300, count, dot2.data(), en2.data(), wt.data(), false,
                                  ref.data(), &side2);
                ASSERT_EQ(side2, side_plain) << count;
                ASSERT_EQ(dot2, dot) << count;
                ASSERT_EQ(en2, en) << count;
                dots_and_energies(ref.data(), region.data(), 300, count, dot2.data(), en2.data(), wt.data(), false,
                                  nullptr, nullptr);
                ASSERT_EQ(dot2, dot) << count;
                ASSERT_EQ(en2, en) << count;
                dots_and_energies(ref.data(), region.data(), 300, count, dot1.data(), en1.data(), ones.data(), true,
                                  ref.data(), &side1);
                for (std::size_t k = 0; k < 300; ++k) side1_plain += ones[k] * (ref[k] * ref[k]);
                ASSERT_EQ(side1, side1_plain) << count;
                ASSERT_EQ(dot1, dot) << count;
                for (std::size_t c = 0; c < count; ++c) {
                    float e = 0.0f;
                    for (std::size_t k = 0; k < 300; ++k) e += ones[k] * (region[c + k] * region[c + k]);
                    ASSERT_EQ(en1[c], e) << count << " " << c;
                }
            }
            for (std::size_t c = 0; c < count; ++c) {
                float d = 0.0f, e = 0.0f;
                for (std::size_t k = 0; k < 300; ++k) {
                    d += ref[k] * region[c + k];
                    e += wt[k * stride] * (region[c + k] * region[c + k]);
                }
                ASSERT_EQ(dot[c], d) << stride << " " << count << " " << c;
                ASSERT_EQ(en[c], e) << stride << " " << count << " " << c;
            }
        }
    }
}

// Four lanes at a time, then the rest one by one: every score, including
// those of non-positive dots (divided by the bias) and of zero or NaN
// energies, is bit for bit that of the plain formula.
TEST(CorrelationKernel, CoarseScoresEqualThePlainFormulaBitForBit) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (std::size_t m : {1u, 3u, 4u, 5u, 8u, 13u, 400u}) {
        std::vector<float> dot(m), en(m), score(m);
        for (std::size_t j = 0; j < m; ++j) {
            dot[j] = u(rng);
            en[j] = j % 7 == 3 ? 0.0f : std::fabs(u(rng)) * 50.0f;
        }
        if (m > 4) en[4] = std::numeric_limits<float>::quiet_NaN();
        score_coarse_candidates(dot.data(), en.data(), m, score.data());
        for (std::size_t j = 0; j < m; ++j) {
            const float bias = 1.0f - 0.08f * static_cast<float>(m - 1 - j) / static_cast<float>(m);
            const float base = dot[j] / std::sqrt(en[j] + 1e-12f);
            const float want = dot[j] > 0.0f ? base * bias : base / bias;
            if (std::isnan(want)) {
                EXPECT_TRUE(std::isnan(score[j])) << m << " " << j;
            } else {
                EXPECT_EQ(score[j], want) << m << " " << j;
            }
        }
    }
}

TEST(SpliceSearch, FindsTheShortestWholePeriodBackOnAPeriodicSignal) {
    struct Case {
        EngineMode mode;
        double cur;
        double expect;
    };
    // Period 200; every whole period back matches perfectly, and the bias
    // picks the shortest allowed delay. Studio's windowed search starts above
    // L + 1 = 1153 at ratio 1.
    const Case cases[] = {{EngineMode::Live, 1000.0, 200.0},
                          {EngineMode::Classic, 1300.25, 100.25},
                          {EngineMode::Studio, 2500.0, 1300.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        auto s = make_shifter(1, 48000.0f, c.mode);
        feed(*s, periodic(200, 20000));
        const SpliceSearchResult r = s->find_splice_point(c.cur, s->min_delay, c.cur - s->min_jump);
        EXPECT_EQ(r.status, SpliceStatus::Found);
        EXPECT_NEAR(r.delay, c.expect, 0.01);
        EXPECT_GT(r.corr, 0.999f);
    }
}

// The coarse scan scales candidate j of M by 1 - 0.08 (M - 1 - j) / M, so the
// longest delay (j = 0) has to match better than the shortest by that factor.
// The decimated ring is laid out by hand: the reference, an exact copy of it
// at the longest delay, and at the shortest a copy with an orthogonal part
// that brings its correlation to rho, a little either side of the factor.
TEST(SpliceSearch, CoarseBiasFavoursTheShorterDelay) {
    for (const double margin : {0.002, -0.002}) {
        SCOPED_TRACE(margin);
        auto s = make_shifter(1, 48000.0f, EngineMode::Live);  // flat window of 960 samples
        const std::uint64_t wp = s->write_pos, H = s->decimation, off = s->ncc_length, K = off / H;
        const double cur = 3000.0, lo = 100.0, hi = 2000.0;
        const std::uint64_t first = (wp - 2000 - off + H - 1) / H;  // the longest delay's window
        const std::uint64_t last = (wp - 100 - off) / H;            // the shortest delay's window
        const std::uint64_t ref = (wp - 3000 - off + H / 2) / H;
        ASSERT_LT(ref + K, first);
        ASSERT_LT(first + K, last);
        const double m = static_cast<double>(last - first + 1);
        const double rho = 1.0 - 0.08 * (m - 1.0) / m + margin;

        std::mt19937 rng(11);
        std::normal_distribution<double> g;
        std::vector<double> r(K), n(K);
        double rr = 0.0, rn = 0.0;
        for (std::uint64_t k = 0; k < K; ++k) {
            r[k] = g(rng);
            n[k] = g(rng);
            rr += r[k] * r[k];
            rn += r[k] * n[k];
        }
        double nn = 0.0;
        for (std::uint64_t k = 0; k < K; ++k) {
            n[k] -= rn / rr * r[k];
            nn += n[k] * n[k];
        }
        const double scale = std::sqrt(rr * (1.0 / (rho * rho) - 1.0) / nn);
        auto put = [&](std::uint64_t at, std::uint64_t k, double v) {
            s->decimated_ring[(at + k) & s->decimated_mask] = static_cast<float>(v);
        };
        for (std::uint64_t k = 0; k < K; ++k) {
            put(ref, k, r[k]);
            put(first, k, r[k]);
            put(last, k, r[k] + scale * n[k]);
        }
        const SpliceSearchResult res = s->find_splice_point(cur, lo, hi);
        EXPECT_NEAR(res.delay, margin > 0.0 ? lo : hi, static_cast<double>(H));
        // Either winner lies at an edge, where a caller that takes only
        // interior results gets the status and nothing else.
        EXPECT_EQ(res.status, SpliceStatus::AtEdge);
        const SpliceSearchResult edge = s->find_splice_point(cur, lo, hi, true);
        EXPECT_EQ(edge.status, SpliceStatus::AtEdge);
        EXPECT_EQ(edge.delay, 0.0);
        EXPECT_EQ(edge.corr, 0.0f);
    }
}

// Searches a millisecond apart share most of their windows, whose energies
// are summed once and then remembered. A shifter that has searched all along
// must answer exactly as a new one that never searched, on the same history
// (fed at ratio 1: its head never drifts far enough to look) and with the
// same window.
TEST(SpliceSearch, RememberedWindowEnergiesGiveTheSameAnswerAsFreshOnes) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    std::vector<float> in(40000);
    for (std::size_t i = 0; i < in.size(); ++i) {
        const double t = static_cast<double>(i) / 48000.0;
        in[i] = static_cast<float>(0.3 * std::sin(2.0 * 3.141592653589793 * 196.0 * t) *
                                   std::exp(-std::fmod(t, 0.3) * 4.0)) +
                noise(rng);
    }
    for (const EngineMode mode : {EngineMode::Studio, EngineMode::Live, EngineMode::Classic}) {
        SCOPED_TRACE(static_cast<int>(mode));
        auto searching = make_shifter(1, 48000.0f, mode);
        int compared = 0;
        int interior = 0;
        for (std::size_t i = 0; i < in.size(); ++i) {
            searching->process_channel(0, in[i]);
            searching->control_step(0.84089642f);
            if (i % 2999 != 2998 || searching->delay_a - searching->min_jump <= searching->min_delay) continue;
            auto fresh = make_shifter(1, 48000.0f, mode);
            for (std::size_t j = 0; j <= i; ++j) {
                fresh->process_channel(0, in[j]);
                fresh->control_step(1.0f);
            }
            // The same window for both: Studio's follows the ratio.
            fresh->ratio = searching->ratio;
            const double cur = searching->delay_a;
            const double hi = cur - searching->min_jump;
            const SpliceSearchResult a = searching->find_splice_point(cur, searching->min_delay, hi);
            const SpliceSearchResult b = fresh->find_splice_point(cur, fresh->min_delay, hi);
            ASSERT_EQ(a.status, b.status) << i;
            ASSERT_EQ(a.delay, b.delay) << i;
            ASSERT_EQ(a.corr, b.corr) << i;
            // Asked for interior results only, an interior one is the same.
            const SpliceSearchResult c = fresh->find_splice_point(cur, fresh->min_delay, hi, true);
            ASSERT_EQ(c.status, b.status) << i;
            if (b.status == SpliceStatus::Found) {
                ASSERT_EQ(c.delay, b.delay) << i;
                ASSERT_EQ(c.corr, b.corr) << i;
                ++interior;
            }
            ++compared;
        }
        EXPECT_GE(compared, 8);
        EXPECT_GE(interior, 1);
    }
}

TEST(SpliceSearch, EmptyNarrowAndSilentRanges) {
    auto s = make_shifter(1, 48000.0f, EngineMode::Live);
    feed(*s, periodic(200, 20000));
    EXPECT_EQ(s->find_splice_point(1000.0, 100.2, 100.8).status, SpliceStatus::NoCandidates);
    // A single coarse candidate can only be at the edge.
    EXPECT_EQ(s->find_splice_point(1000.0, 500.0, 501.0).status, SpliceStatus::AtEdge);

    auto quiet = make_shifter(1, 48000.0f, EngineMode::Live);
    feed(*quiet, std::vector<float>(20000, 0.0f));
    const SpliceSearchResult r = quiet->find_splice_point(1000.0, 99.5, 700.0);
    EXPECT_EQ(r.status, SpliceStatus::Found);
    EXPECT_EQ(r.corr, 0.0f);
    EXPECT_EQ(r.delay, 100.0);
}

// One bad sample poisons the decimated ring (through its low-pass) until the
// next reset, so every coarse score is NaN. The search must still answer with
// a delay in range, and the one nearest the target delay: the longest would
// let forced splices jump back less than the head drifts.
TEST(SpliceSearch, NaNHistoryGivesTheDelayNearestTheTarget) {
    struct Case {
        EngineMode mode;
        float ratio;  // sets Studio's window, and with it the shortest delay searched
        double expect;
    };
    // Live aims at no delay, so the shortest of the range; Studio at 600, which
    // the range only holds an octave down (its window then starts at 577).
    const Case cases[] = {
        {EngineMode::Live, 1.0f, 3.0}, {EngineMode::Studio, 1.0f, 1153.0}, {EngineMode::Studio, 0.5f, 600.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.mode) << " at " << c.ratio);
        auto s = make_shifter(1, 48000.0f, c.mode);
        auto in = periodic(200, 20000);
        in[5000] = std::nanf("");  // long gone from the full-rate ring, kept by the low-pass
        feed(*s, in);
        s->ratio = c.ratio;
        const double cur = 2500.0;
        const SpliceSearchResult r = s->find_splice_point(cur, s->min_delay, cur - s->min_jump);
        EXPECT_EQ(r.status, SpliceStatus::AtEdge);
        EXPECT_GE(r.corr, 0.0f);
        EXPECT_LE(r.corr, 1.0f);
        // The coarse candidate nearest the target lies within one decimation
        // step of it, and the full-rate stage refines within one more.
        EXPECT_NEAR(r.delay, c.expect, 2.0 * static_cast<double>(s->decimation));
    }
}

// The same poisoned history while the shifter runs: forced splices still take
// head A back far enough to keep it near its range.
TEST(SpliceSearch, NaNHistoryKeepsTheHeadsInRange) {
    for (EngineMode mode : {EngineMode::Studio, EngineMode::Live, EngineMode::Classic}) {
        SCOPED_TRACE(static_cast<int>(mode));
        auto s = make_shifter(1, 48000.0f, mode);
        auto in = periodic(200, 5 * 48000);
        in[1000] = std::nanf("");
        const Rendered r = render(*s, in, std::exp2(-2.0f / 12.0f));
        double longest = 0.0;
        for (double d : r.delay_a) longest = std::max(longest, d);
        EXPECT_LE(longest, s->max_delay + 0.005 * 48000.0 + 1.0);
    }
}

TEST(SpliceSearch, NormalizedXcorrClampsAntiCorrelationToZero) {
    auto s = make_shifter(1, 48000.0f, EngineMode::Live);
    feed(*s, periodic(200, 20000));
    EXPECT_NEAR(s->normalized_xcorr(150, 500.0, 700.0), 1.0f, 1e-5f);
    EXPECT_EQ(s->normalized_xcorr(0, 500.0, 700.0), 0.0f);
    auto sine_fed = make_shifter(1, 48000.0f, EngineMode::Live);
    feed(*sine_fed, sine(480.0, 48000.0, 20000));  // period 100: 50 samples is half a period
    EXPECT_EQ(sine_fed->normalized_xcorr(400, 500.0, 550.0), 0.0f);
}

TEST(Crossfade, GainLawAtTheCorrelationExtremes) {
    for (float t : {0.0f, 0.125f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        SCOPED_TRACE(t);
        const CrossfadeGains same = crossfade_gains(t, 1.0f);
        EXPECT_NEAR(same.a + same.b, 1.0f, 1e-6f);
        EXPECT_NEAR(same.a, 0.5f - 0.5f * std::cos(3.1415927f * t), 1e-7f);
        const CrossfadeGains unrelated = crossfade_gains(t, 0.0f);
        EXPECT_NEAR(unrelated.a * unrelated.a + unrelated.b * unrelated.b, 1.0f, 1e-6f);
        EXPECT_NEAR(unrelated.a, std::sin(3.1415927f * t / 2.0f), 1e-7f);
    }
}

// Between the extremes the gains move linearly with the correlation from the
// equal-power pair to the raised-cosine pair.
TEST(Crossfade, GainLawAtAnInteriorCorrelation) {
    struct Case {
        float t, rho;
    };
    for (const Case c : {Case{0.3f, 0.5f}, Case{0.8f, 0.25f}, Case{0.55f, 0.9f}}) {
        SCOPED_TRACE(testing::Message() << "t " << c.t << ", rho " << c.rho);
        const double t = c.t, rho = c.rho;
        const double raised = 0.5 - 0.5 * std::cos(M_PI * t);
        const double expect_a = std::sin(M_PI * t / 2.0) * (1.0 - rho) + raised * rho;
        const double expect_b = std::cos(M_PI * t / 2.0) * (1.0 - rho) + (1.0 - raised) * rho;
        const CrossfadeGains g = crossfade_gains(c.t, c.rho);
        EXPECT_NEAR(g.a, expect_a, 1e-6);
        EXPECT_NEAR(g.b, expect_b, 1e-6);
    }
}

TEST(Crossfade, StartMovesBothHeadsAndRunsAtLeast32Samples) {
    auto s = make_shifter(1, 48000.0f, EngineMode::Live);
    s->delay_a = 500.0;
    for (float len : {4.0f, std::nanf("")}) {
        const double old = s->delay_a;
        s->start_crossfade(100.5, 0.75f, len);
        EXPECT_EQ(s->delay_b, old);
        EXPECT_EQ(s->delay_a, 100.5);
        EXPECT_EQ(s->xfade_len, 32.0f);
        EXPECT_TRUE(s->crossfading);
        EXPECT_EQ(s->gain_a, 0.0f);
        EXPECT_EQ(s->gain_b, 1.0f);
        EXPECT_EQ(s->splice_corr, 0.75f);
    }
    s->start_crossfade(200.0, 1.0f, 100.0f);
    EXPECT_EQ(s->delay_b, 100.5);
    int steps = 0;
    while (s->crossfading) {
        s->process_channel(0, 0.0f);
        s->control_step(1.0f);
        ++steps;
    }
    EXPECT_EQ(steps, 100);
}

}  // namespace
}  // namespace qb::test
