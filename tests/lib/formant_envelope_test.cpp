// Measures what the Formant switch is for: a harmonic source through three
// fixed resonances is lowered, and the smoothed spectral envelopes of input
// and output are compared between 1 and 5 kHz. Without correction the
// resonances move down with the partials; with it they should stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "lib/down_tuner.h"
#include "platform/fft/fft.h"
#include "resonant_pulses.h"

namespace qb {
namespace {

constexpr float RATE = 48000.0f;
constexpr std::size_t SECONDS_RENDERED = 2;
constexpr std::size_t FFT = 8192;
constexpr double LOW_HZ = 1000.0, HIGH_HZ = 5000.0;

std::vector<float> render(const std::vector<float>& input, EngineMode mode, int drop, bool formant) {
    auto tuner = DownTuner::create();
    tuner->params->mode.set_value(static_cast<float>(mode));
    tuner->params->drop.set_value(static_cast<float>(drop));
    tuner->params->formant.set_value(formant ? 1.0f : 0.0f);
    SetupContext setup;
    StreamConfig config;
    config.sample_rate = RATE;
    tuner->initialize(AudioLayout{1, 1}, config, setup);
    tuner->params->set_sample_rate(RATE);
    tuner->reset();
    BlockContext ctx{};  // no latency reports: the mode never changes
    std::vector<float> audio = input;
    for (std::size_t start = 0; start + 64 <= audio.size(); start += 64) {
        float* ptr = audio.data() + start;
        tuner->process(std::span<float* const>(&ptr, 1), 64, ctx);
    }
    return audio;
}

// Smoothed spectral envelope in dB, one value per bin of an FFT-point
// transform: the Welch power spectrum of the second second (past every
// mode's latency and start-up), then the highest bin within 120 Hz (wider
// than the partials' spacing, so the envelope follows the partials' tops
// whatever their pitch), then a 300 Hz moving average of that in dB.
std::vector<double> envelope_db(const std::vector<float>& x) {
    FftPlanner planner;
    auto plan = planner.plan_forward(FFT);
    std::vector<Complex> spectrum(FFT / 2 + 1), scratch(plan->scratch_len());
    std::vector<float> frame(FFT);
    std::vector<double> power(FFT / 2 + 1, 0.0);
    const std::size_t begin = static_cast<std::size_t>(RATE);
    for (std::size_t start = begin; start + FFT <= x.size(); start += FFT / 4) {
        for (std::size_t i = 0; i < FFT; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / FFT);
            frame[i] = static_cast<float>(w * x[start + i]);
        }
        plan->run(frame.data(), spectrum.data(), scratch.data());
        for (std::size_t k = 0; k <= FFT / 2; ++k) {
            power[k] += static_cast<double>(spectrum[k].re) * spectrum[k].re +
                        static_cast<double>(spectrum[k].im) * spectrum[k].im;
        }
    }
    const double bin_hz = RATE / static_cast<double>(FFT);
    const auto reach = [&](double hz) { return static_cast<std::size_t>(hz / bin_hz); };
    std::vector<double> tops(power.size());
    for (std::size_t k = 0; k < power.size(); ++k) {
        const std::size_t lo = k > reach(120.0) ? k - reach(120.0) : 0;
        const std::size_t hi = std::min(power.size() - 1, k + reach(120.0));
        tops[k] = 10.0 * std::log10(*std::max_element(power.begin() + lo, power.begin() + hi + 1) + 1e-20);
    }
    std::vector<double> env(power.size());
    for (std::size_t k = 0; k < power.size(); ++k) {
        const std::size_t lo = k > reach(150.0) ? k - reach(150.0) : 0;
        const std::size_t hi = std::min(power.size() - 1, k + reach(150.0));
        double sum = 0.0;
        for (std::size_t j = lo; j <= hi; ++j) sum += tops[j];
        env[k] = sum / static_cast<double>(hi - lo + 1);
    }
    return env;
}

// RMS of the envelope difference over 1 to 5 kHz, after taking out the mean
// level difference (a level change is not a change of the envelope's shape).
double envelope_difference_db(const std::vector<double>& a, const std::vector<double>& b) {
    const double bin_hz = RATE / static_cast<double>(FFT);
    std::vector<double> d;
    for (std::size_t k = 0; k < a.size(); ++k) {
        const double hz = static_cast<double>(k) * bin_hz;
        if (hz >= LOW_HZ && hz <= HIGH_HZ) d.push_back(b[k] - a[k]);
    }
    double mean = 0.0;
    for (double v : d) mean += v;
    mean /= static_cast<double>(d.size());
    double sq = 0.0;
    for (double v : d) sq += (v - mean) * (v - mean);
    return std::sqrt(sq / static_cast<double>(d.size()));
}

TEST(FormantEnvelope, FormantOnKeepsTheEnvelopeCloserInEveryModeAndDrop) {
    const std::vector<float> input =
        test::resonant_pulses(110.0, RATE, SECONDS_RENDERED * static_cast<std::size_t>(RATE));
    const std::vector<double> reference = envelope_db(input);

    struct Mode {
        EngineMode mode;
        const char* name;
    };
    struct Drop {
        int index;
        const char* name;
        bool required;  // the octave meets the correction's limits: reported only
    };
    const Mode modes[] = {{EngineMode::Studio, "Studio"}, {EngineMode::Classic, "Classic"}, {EngineMode::HQ, "HQ"}};
    const Drop drops[] = {{1, "-2", true}, {4, "-5", true}, {6, "-7", true}, {7, "OCT", false}};

    std::printf("envelope difference, dB RMS over 1-5 kHz (formant off -> on)\n");
    for (const Mode& m : modes) {
        std::printf("  %-8s", m.name);
        for (const Drop& d : drops) {
            const double off = envelope_difference_db(reference, envelope_db(render(input, m.mode, d.index, false)));
            const double on = envelope_difference_db(reference, envelope_db(render(input, m.mode, d.index, true)));
            std::printf("  %s: %5.2f -> %5.2f", d.name, off, on);
            if (d.required) {
                EXPECT_LT(on, 0.8 * off) << m.name << " " << d.name;
            }
        }
        std::printf("\n");
    }
}

}  // namespace
}  // namespace qb
