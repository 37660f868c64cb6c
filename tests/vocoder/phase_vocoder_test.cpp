#include "vocoder/phase_vocoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr double kTwoPi = 6.283185307179586;

struct Output {
    std::vector<float> wet, dry;
};

// Runs a mono vocoder over x at a fixed ratio.
Output run_mono(qb::PhaseVocoder& v, const std::vector<float>& x, float ratio) {
    Output o;
    o.wet.reserve(x.size());
    o.dry.reserve(x.size());
    for (float s : x) {
        const qb::WetDry wd = v.push_sample(0, s);
        v.process_sample(ratio);
        o.wet.push_back(wd.wet);
        o.dry.push_back(wd.dry);
    }
    return o;
}

std::vector<float> sines(std::size_t n, double rate, const std::vector<double>& freqs, double amp) {
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        double s = 0.0;
        for (std::size_t k = 0; k < freqs.size(); ++k) s += std::sin(kTwoPi * freqs[k] * i / rate + 0.7 * k);
        x[i] = static_cast<float>(amp * s);
    }
    return x;
}

// Least-squares fit of sinusoids at the given frequencies (plus nothing else)
// to y; returns each amplitude and the residual energy over y's energy.
struct Fit {
    std::vector<double> amps;
    double residual_ratio;
};

Fit fit_sines(const std::vector<float>& y, std::size_t from, std::size_t len, double rate,
              const std::vector<double>& freqs) {
    const std::size_t m = 2 * freqs.size();
    std::vector<double> ata(m * m, 0.0), aty(m, 0.0), row(m);
    double energy = 0.0;
    for (std::size_t i = 0; i < len; ++i) {
        const double t = static_cast<double>(i) / rate;
        for (std::size_t k = 0; k < freqs.size(); ++k) {
            row[2 * k] = std::cos(kTwoPi * freqs[k] * t);
            row[2 * k + 1] = std::sin(kTwoPi * freqs[k] * t);
        }
        const double yi = y[from + i];
        energy += yi * yi;
        for (std::size_t a = 0; a < m; ++a) {
            aty[a] += row[a] * yi;
            for (std::size_t b = 0; b < m; ++b) ata[a * m + b] += row[a] * row[b];
        }
    }
    // Gaussian elimination; the system is small and well conditioned.
    std::vector<double> c = aty;
    for (std::size_t p = 0; p < m; ++p) {
        for (std::size_t r = p + 1; r < m; ++r) {
            const double f = ata[r * m + p] / ata[p * m + p];
            for (std::size_t q = p; q < m; ++q) ata[r * m + q] -= f * ata[p * m + q];
            c[r] -= f * c[p];
        }
    }
    for (std::size_t p = m; p-- > 0;) {
        for (std::size_t q = p + 1; q < m; ++q) c[p] -= ata[p * m + q] * c[q];
        c[p] /= ata[p * m + p];
    }
    Fit fit;
    double fitted = 0.0;
    for (std::size_t k = 0; k < freqs.size(); ++k) fit.amps.push_back(std::hypot(c[2 * k], c[2 * k + 1]));
    for (std::size_t a = 0; a < m; ++a) fitted += c[a] * aty[a];
    fit.residual_ratio = (energy - fitted) / energy;
    return fit;
}

// The frequency near guess whose sinusoid explains most of y.
double best_frequency(const std::vector<float>& y, std::size_t from, std::size_t len, double rate, double guess) {
    auto captured = [&](double f) { return 1.0 - fit_sines(y, from, len, rate, {f}).residual_ratio; };
    const double span = guess * (std::exp2(25.0 / 1200.0) - 1.0);  // +-25 cents
    double best = guess, best_val = -1.0;
    for (int i = -50; i <= 50; ++i) {
        const double f = guess + span * i / 50.0;
        const double v = captured(f);
        if (v > best_val) {
            best_val = v;
            best = f;
        }
    }
    double lo = best - span / 50.0, hi = best + span / 50.0;
    for (int it = 0; it < 40; ++it) {
        const double a = lo + (hi - lo) * 0.382, b = lo + (hi - lo) * 0.618;
        if (captured(a) > captured(b))
            hi = b;
        else
            lo = a;
    }
    return 0.5 * (lo + hi);
}

double cents(double f, double ref) { return 1200.0 * std::log2(f / ref); }
double db(double a, double ref) { return 20.0 * std::log10(a / ref); }

TEST(PhaseVocoder, FftSizeFollowsTheSampleRate) {
    struct Case {
        float rate;
        std::uint64_t n;
    };
    for (const Case c :
         {Case{8000.0f, 2048}, Case{22050.0f, 4096}, Case{44100.0f, 8192}, Case{48000.0f, 8192}, Case{88200.0f, 16384},
          Case{96000.0f, 16384}, Case{1000.0f, 256}, Case{0.0f, 256}, Case{-48000.0f, 256}, Case{NAN, 256}}) {
        EXPECT_EQ(qb::vocoder_fft_size(c.rate), c.n) << c.rate;
    }
    qb::PhaseVocoder v;  // created ready for one channel at 48 kHz
    EXPECT_EQ(v.fft_length(), 8192u);
    EXPECT_EQ(v.hop, 2048u);
    EXPECT_EQ(v.ring_mask, 16383u);
    EXPECT_EQ(v.ola_gain, 1.0f / 12288.0f);
    EXPECT_EQ(v.channels.size(), 1u);
    EXPECT_EQ(v.counter, 16384u);
    v.configure(2, 1000.0f);
    EXPECT_EQ(v.fft_length(), 256u);
    EXPECT_EQ(v.hop, 64u);
    EXPECT_EQ(v.channels.size(), 2u);
    v.configure(0, 48000.0f);
    EXPECT_TRUE(v.channels.empty());
    v.process_sample(0.5f);  // with no channel records there is nothing to do, but no fault either
}

TEST(PhaseVocoder, LatencyIsTheFftLengthWithAnExactDryPath) {
    for (const float rate : {44100.0f, 48000.0f, 96000.0f}) {
        qb::PhaseVocoder v;
        v.configure(2, rate);
        const std::size_t n = v.fft_length();
        EXPECT_EQ(n, rate > 50000.0f ? 16384u : 8192u);
        const std::size_t len = 5 * n;
        const std::vector<float> left = sines(len, rate, {440.0}, 0.5);
        std::vector<float> right(len);
        std::uint32_t seed = 3;
        for (float& s : right) {
            seed = seed * 1664525u + 1013904223u;
            s = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        }
        std::vector<float> wet(len);
        for (std::size_t i = 0; i < len; ++i) {
            const qb::WetDry l = v.push_sample(0, left[i]);
            const qb::WetDry r = v.push_sample(1, right[i]);
            v.process_sample(1.0f);
            wet[i] = l.wet;
            const float want_l = i >= n ? left[i - n] : 0.0f;
            const float want_r = i >= n ? right[i - n] : 0.0f;
            ASSERT_EQ(l.dry, want_l) << rate << " @" << i;
            ASSERT_EQ(r.dry, want_r) << rate << " @" << i;
            if (i < v.hop) {
                ASSERT_EQ(l.wet, 0.0f) << rate << " @" << i;
            }
        }
        // At ratio 1 the wet signal lines up with the dry one.
        double err = 0.0, ref = 0.0;
        for (std::size_t i = 3 * n; i < len; ++i) {
            const double d = wet[i] - left[i - n];
            err += d * d;
            ref += static_cast<double>(left[i - n]) * left[i - n];
        }
        EXPECT_LT(10.0 * std::log10(err / ref), -35.0) << rate;
    }
}

TEST(PhaseVocoder, SineIsLoweredInPitchAtItsLevel) {
    constexpr double rate = 48000.0, f_in = 440.0, amp = 0.5;
    for (const int semis : {1, 2, 3, 4, 5, 6, 7, 12}) {
        const float ratio = static_cast<float>(std::exp2(-semis / 12.0));
        qb::PhaseVocoder v;
        const std::size_t n = v.fft_length(), from = 4 * n, len = 4 * n;
        const Output o = run_mono(v, sines(from + len, rate, {f_in}, amp), ratio);
        const double want = f_in * ratio;
        const double got = best_frequency(o.wet, from, len, rate, want);
        const Fit fit = fit_sines(o.wet, from, len, rate, {got});
        EXPECT_LT(std::fabs(cents(got, want)), 0.5) << "drop " << semis;
        EXPECT_LT(std::fabs(db(fit.amps[0], amp)), 0.5) << "drop " << semis;
        EXPECT_LT(10.0 * std::log10(fit.residual_ratio), -35.0) << "drop " << semis;
    }
}

TEST(PhaseVocoder, ChordKeepsEachPartialLevel) {
    constexpr double rate = 48000.0, amp = 0.2;
    // Bin width is 5.86 Hz: these partials lie 3.3 to 8 bins apart.
    const std::vector<double> chord = {196.0, 215.5, 246.94, 293.66};
    for (const int semis : {2, 12}) {
        const double ratio = std::exp2(-semis / 12.0);
        qb::PhaseVocoder v;
        const std::size_t n = v.fft_length(), from = 4 * n, len = 4 * n;
        const Output o = run_mono(v, sines(from + len, rate, chord, amp), static_cast<float>(ratio));
        std::vector<double> want;
        for (double f : chord) want.push_back(f * ratio);
        const Fit fit = fit_sines(o.wet, from, len, rate, want);
        for (std::size_t k = 0; k < chord.size(); ++k) {
            EXPECT_LT(std::fabs(db(fit.amps[k], amp)), 0.5) << "drop " << semis << " partial " << chord[k];
        }
    }
}

// Transforms standing in for the real ones, so that a frame's spectrum can be
// set bin by bin: the forward one hands out the spectrum the test chose,
// whatever the frame holds; the inverse one keeps the synthesis spectrum it
// is given and returns silence.
struct ChosenSpectrum final : qb::RealFftForward {
    std::size_t n;
    std::vector<qb::Complex> bins;
    explicit ChosenSpectrum(std::size_t len) : n(len), bins(len / 2 + 1, qb::Complex{0.0f, 0.0f}) {}
    std::size_t length() const override { return n; }
    std::size_t scratch_len() const override { return 0; }
    void run(float*, qb::Complex* out, qb::Complex*) override { std::copy(bins.begin(), bins.end(), out); }
};

struct KeptSynthesis final : qb::RealFftInverse {
    std::size_t n;
    std::vector<qb::Complex> bins;
    explicit KeptSynthesis(std::size_t len) : n(len) {}
    std::size_t length() const override { return n; }
    std::size_t scratch_len() const override { return 0; }
    void run(qb::Complex* in, float* out, qb::Complex*) override {
        bins.assign(in, in + n / 2 + 1);
        std::fill(out, out + n, 0.0f);
    }
};

// One channel with N = 256 (hop 64, bins 0 to 128) and the stand-in transforms.
struct SpectrumRig {
    qb::PhaseVocoder v;
    std::shared_ptr<ChosenSpectrum> analysis;
    std::shared_ptr<KeptSynthesis> synthesis;

    SpectrumRig() {
        v.configure(1, 1000.0f);
        analysis = std::make_shared<ChosenSpectrum>(v.fft_size);
        synthesis = std::make_shared<KeptSynthesis>(v.fft_size);
        v.forward_plan = analysis;
        v.inverse_plan = synthesis;
    }
    // Magnitude m at bin k with phase 0, or a quarter turn (0, m).
    void set(std::size_t k, float m, bool quarter_turn = false) {
        analysis->bins[k] = quarter_turn ? qb::Complex{0.0f, m} : qb::Complex{m, 0.0f};
    }
    // Silent samples up to and including the next frame; returns its position.
    std::uint64_t frame(float ratio) {
        do {
            v.push_sample(0, 0.0f);
            v.process_sample(ratio);
        } while (v.counter % v.hop != 0);
        return v.counter;
    }
    const qb::VocoderChannel& channel() const { return v.channels[0]; }
};

TEST(PhaseVocoder, PeakPickingRules) {
    struct Case {
        const char* rule;
        std::vector<std::pair<std::size_t, float>> bins;
        std::vector<std::uint64_t> peaks;
    };
    const Case cases[] = {
        {"a bin just over 1e-4 of the largest is a peak", {{20, 1.0f}, {60, 1.01e-4f}}, {20, 60}},
        {"a bin just under 1e-4 of the largest is not", {{20, 1.0f}, {60, 0.99e-4f}}, {20}},
        {"a largest magnitude just over 1e-9 has its peak", {{20, 1.01e-9f}}, {20}},
        {"a largest magnitude just under 1e-9 has none", {{20, 0.99e-9f}}, {}},
        {"of two equal bins at a top, the lower", {{20, 1.0f}, {21, 1.0f}}, {20}},
        {"of three equal bins at a top, the lowest", {{20, 1.0f}, {21, 1.0f}, {22, 1.0f}}, {20}},
        {"the first and last bins are never peaks", {{0, 1.0f}, {128, 1.0f}}, {}},
    };
    for (const Case& c : cases) {
        SpectrumRig rig;
        for (const auto& [k, m] : c.bins) rig.set(k, m);
        rig.frame(0.8f);
        EXPECT_EQ(rig.v.peaks, c.peaks) << c.rule;
    }
}

TEST(PhaseVocoder, RegionBoundaryIsTheHighestOfEquallyLowBins) {
    for (const bool tie : {true, false}) {
        SpectrumRig rig;
        // Bins 20 to 30, peaks at both ends: a valley floor three bins wide,
        // or a single lowest bin with the rise starting after it.
        const float slope[] = {1.0f, 0.9f, 0.6f, 0.3f, 0.1f, tie ? 0.1f : 0.15f, tie ? 0.1f : 0.2f,
                               0.3f, 0.6f, 0.9f, 1.0f};
        for (std::size_t i = 0; i < std::size(slope); ++i) rig.set(20 + i, slope[i]);
        rig.frame(0.8f);
        ASSERT_EQ(rig.v.peaks, (std::vector<std::uint64_t>{20, 30}));
        const std::size_t end = tie ? 26 : 24;
        EXPECT_EQ(rig.channel().prev_owner[end], 20) << "tie " << tie;
        EXPECT_EQ(rig.channel().prev_owner[end + 1], 30) << "tie " << tie;
    }
}

// At ratio 1 a lone peak's region is written back in place, less bin 0. The
// gain sqrt(E_src / E_dst) makes up the energy of bin 0, but never by more
// than a factor of 2.
TEST(PhaseVocoder, RegionGainIsCappedAtTwo) {
    struct Case {
        float bin0_energy;
        float gain;
    };
    for (const Case c : {Case{1.25f, 1.5f}, Case{8.0f, 2.0f}}) {
        SpectrumRig rig;
        rig.set(0, std::sqrt(c.bin0_energy));
        rig.set(20, 1.0f);
        rig.frame(1.0f);
        const qb::Complex out = rig.synthesis->bins[20];
        EXPECT_NEAR(std::hypot(out.re, out.im), c.gain, 1e-6f) << "bin 0 energy " << c.bin0_energy;
    }
}

// In a frame with an attack, a peak whose magnitude more than doubled since
// the previous frame restarts from its analysis phase (offset 0); any other
// peak carries the offset of its predecessor.
TEST(PhaseVocoder, PhaseResetOnlyWhereTheAttackMoreThanDoubledThePeak) {
    struct Case {
        bool attack;
        float growth;
        bool reset;
    };
    for (const Case c : {Case{true, 2.02f, true}, Case{true, 2.0f, false}, Case{false, 4.0f, false}}) {
        SCOPED_TRACE(testing::Message() << "attack " << c.attack << ", growth " << c.growth);
        SpectrumRig rig;
        rig.set(20, 1.0f);
        const std::uint64_t first = rig.frame(0.8f);
        rig.set(20, c.growth, /*quarter_turn=*/true);
        if (c.attack) rig.v.onset_pos = first + rig.v.hop - 1;  // late in the next frame
        rig.frame(0.8f);
        const float offset = rig.channel().prev_offset[20];
        if (c.reset) {
            EXPECT_EQ(offset, 0.0f);
        } else {
            EXPECT_GT(std::fabs(offset), 0.1f);
        }
    }
}

TEST(PhaseVocoder, TransientWindowAroundTheFrameCentre) {
    // N = 8192, hop = 2048: a frame at F has its centre J = F - 4096 and a
    // half hop of 1024.
    constexpr std::uint64_t n = 8192, hop = 2048, f = 40960, j = f - n / 2;
    struct Case {
        std::uint64_t p;
        bool transient, moves;
    };
    for (const Case c :
         {Case{j - 1024, false, false}, Case{j - 1023, true, true}, Case{j, true, true}, Case{j + 1024, true, true},
          Case{j + 1025, true, false}, Case{f - 1, true, false}, Case{f, false, false}, Case{0, false, false}}) {
        const qb::TransientWindow w = qb::transient_window(c.p, f, n, hop);
        EXPECT_EQ(w.transient, c.transient) << "p - J = " << static_cast<std::int64_t>(c.p - j);
        EXPECT_EQ(w.move_phase_ref, c.moves) << "p - J = " << static_cast<std::int64_t>(c.p - j);
    }
}

TEST(PhaseVocoder, HighBandAttackMovesThePhaseOrigin) {
    // A click played at sample c (counter 2N + c) is dated 24 samples early;
    // the frame whose centre lies within half a hop of it takes that centre
    // as the phase origin.
    qb::PhaseVocoder v;
    const std::uint64_t n = v.fft_size, hop = v.hop, base = 2 * n;
    std::vector<float> x(3 * n, 0.0f);
    const std::uint64_t c = 5000;
    x[c] = 0.8f;
    std::uint64_t seen_ref = base;
    bool onset_seen = false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        v.push_sample(0, x[i]);
        v.process_sample(0.8f);
        if (i == c) {
            ASSERT_TRUE(v.onset_pos.has_value());
            EXPECT_EQ(*v.onset_pos, base + c - 24);
            onset_seen = true;
        }
        if (v.phase_ref != seen_ref) seen_ref = v.phase_ref;
    }
    ASSERT_TRUE(onset_seen);
    const std::uint64_t p = base + c - 24;
    // The only frame centres J = F - N/2 (F a multiple of hop) within a half hop of p.
    std::uint64_t want = base;
    for (std::uint64_t f = base + hop; f <= base + x.size(); f += hop) {
        const std::uint64_t jc = f - n / 2;
        if (p + hop / 2 > jc && p <= jc + hop / 2) want = jc;
    }
    EXPECT_NE(want, base);
    EXPECT_EQ(seen_ref, want);

    v.reset();
    EXPECT_FALSE(v.onset_pos.has_value());
    EXPECT_EQ(v.phase_ref, base);
}

TEST(PhaseVocoder, BroadbandAttackLeavesTheOnsetAlone) {
    qb::PhaseVocoder v;
    std::vector<float> x(20000, 0.0f);
    for (std::size_t i = 2000; i < x.size(); ++i) {
        const double t = (i - 2000) / 48000.0;
        x[i] = static_cast<float>(0.5 * std::min(1.0, t / 0.01) * std::sin(kTwoPi * 82.4 * t));
    }
    run_mono(v, x, 0.9f);
    EXPECT_FALSE(v.onset_pos.has_value());
}

TEST(PhaseVocoder, ResetSilencesBothPathsAndTakesTheFormantTarget) {
    qb::PhaseVocoder v;
    run_mono(v, sines(30000, 48000.0, {440.0}, 0.5), 0.7f);
    v.formant_target = 1.0f;
    v.reset();
    EXPECT_EQ(v.formant_amount, 1.0f);
    const Output o = run_mono(v, sines(v.fft_size, 48000.0, {440.0}, 0.5), 0.7f);
    for (std::size_t i = 0; i < o.dry.size(); ++i) {
        ASSERT_EQ(o.dry[i], 0.0f) << i;
        if (i < v.hop) {
            ASSERT_EQ(o.wet[i], 0.0f) << i;
        }
    }
}

TEST(PhaseVocoder, NanInputDoesNotPoisonTheNextReset) {
    qb::PhaseVocoder v;
    std::vector<float> x = sines(3 * v.fft_size, 48000.0, {440.0}, 0.5);
    x[1000] = NAN;
    run_mono(v, x, 0.8f);
    v.reset();
    const Output o = run_mono(v, sines(5 * v.fft_size, 48000.0, {440.0}, 0.5), 0.8f);
    for (float s : o.wet) ASSERT_TRUE(std::isfinite(s));
}

}  // namespace
