// The Formant switch's bound where the output is final: after the low cut
// and the dry/wet mix. Bright material, mostly at the octave with the low cut
// high, in every mode that corrects and at the common rates; each output
// sample with the correction is held against the short-term peak of the
// same output without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <numbers>
#include <vector>

#include "formant/correction_limiter.h"
#include "lib/down_tuner.h"
#include "lib/engine_configuration.h"
#include "resonant_pulses.h"

namespace qb {
namespace output_bound_test {
namespace {

constexpr double LEAD_S = 0.25;  // past every mode's start-up of the correction
constexpr double NOTE_S = 0.4;
constexpr std::size_t NOTES = 4;

std::size_t samples(double seconds, float rate) { return static_cast<std::size_t>(seconds * rate); }

struct Noise {
    std::uint32_t state;
    double next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 16777216.0 - 0.5;
    }
};

// Each note scaled to peak at `peak`, one every NOTE_S from LEAD_S on.
std::vector<float> note_train(float rate, double peak, const std::vector<std::vector<double>>& notes) {
    std::vector<float> x(samples(LEAD_S + NOTES * NOTE_S, rate), 0.0f);
    for (std::size_t k = 0; k < notes.size(); ++k) {
        double top = 0.0;
        for (double v : notes[k]) top = std::max(top, std::fabs(v));
        const std::size_t onset = samples(LEAD_S, rate) + k * samples(NOTE_S, rate);
        for (std::size_t i = 0; i < notes[k].size(); ++i) x[onset + i] = static_cast<float>(notes[k][i] * peak / top);
    }
    return x;
}

// Adds a sine of frequency f that starts at amp and dies by e every
// 1 / decay seconds, by its two-pole recursion.
void add_partial(std::vector<double>& y, float rate, double f, double amp, double decay) {
    const double r = std::exp(-decay / rate);
    const double w = 2.0 * std::numbers::pi * f / rate;
    const double a1 = 2.0 * r * std::cos(w), a2 = -r * r;
    double y1 = amp * std::sin(w), y2 = 0.0;
    for (double& v : y) {
        v += y1;
        const double next = a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = next;
    }
}

// Low notes (E2 to D3) peaking at -2 dBFS, with a click of noise on the
// attack and up to a hundred and twenty partials, nearly as strong high as
// low and dying faster the higher they are: a bright pick on wound strings.
std::vector<float> clicked_notes(float rate) {
    const double f0s[NOTES] = {82.41, 110.0, 146.83, 98.0};
    Noise noise{77};
    std::vector<std::vector<double>> notes;
    for (double f0 : f0s) {
        std::vector<double> y(samples(NOTE_S, rate), 0.0);
        for (int h = 1; h <= 120; ++h) {
            const double f = f0 * h * (1.0 + 0.0003 * h * h);
            if (f > 0.45 * rate) break;
            add_partial(y, rate, f, std::pow(h, -0.2), 4.0 + 1.2 * h);
        }
        const std::size_t click = samples(0.001, rate);
        for (std::size_t i = 0; i < click; ++i) {
            y[i] += 1.5 * noise.next() * (1.0 - static_cast<double>(i) / static_cast<double>(click));
        }
        notes.push_back(std::move(y));
    }
    return note_train(rate, 0.8, notes);
}

// Karplus-Strong plucks near G3, each excited by a fresh burst of white noise
// and dying by 60 dB within 40 ms, at -4 dBFS: short, bright notes whose
// attacks carry most of their energy above 1 kHz.
std::vector<float> plucks(float rate) {
    const std::size_t period = static_cast<std::size_t>(rate / 196.0f);
    const double loss = std::pow(10.0, -3.0 / (0.04 * rate / static_cast<double>(period)));
    Noise noise{2024};
    std::vector<std::vector<double>> notes;
    for (std::size_t k = 0; k < NOTES; ++k) {
        std::vector<double> y(samples(NOTE_S, rate), 0.0);
        for (std::size_t i = 0; i < y.size(); ++i) {
            double v = i < period ? noise.next() : 0.0;
            if (i > period) v += loss * 0.5 * (y[i - period] + y[i - period - 1]);
            y[i] = v;
        }
        notes.push_back(std::move(y));
    }
    return note_train(rate, 0.631, notes);
}

// A steady 0.8 sine at 3 kHz: lowered, it sits where the correction lifts it
// most, close to full scale.
std::vector<float> high_sine(float rate) {
    std::vector<float> x(samples(LEAD_S + NOTES * NOTE_S, rate));
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = static_cast<float>(0.8 * std::sin(2.0 * std::numbers::pi * 3000.0 * static_cast<double>(i) / rate));
    }
    return x;
}

enum class Material { ClickedNotes, Plucks, HighSine };
const char* const MATERIAL_NAMES[] = {"clicked notes", "plucks", "3 kHz sine"};

struct Setting {
    EngineMode mode;
    float rate;
    int drop;  // index of `drop`: 1 is -2 semitones, 4 is -5, 7 the octave
    float low_cut;
    float mix;
};

// Both channels of the output, the right one fed the left input at -0.6 times.
struct Stereo {
    std::vector<float> left, right;
};

Stereo render(const std::vector<float>& input, const Setting& c, bool formant) {
    auto tuner = DownTuner::create();
    DownTunerParams& p = *tuner->params;
    p.mode.set_value(static_cast<float>(c.mode));
    p.drop.set_value(static_cast<float>(c.drop));
    p.formant.set_value(formant ? 1.0f : 0.0f);
    p.low_cut.set_value(c.low_cut);
    p.mix.set_value(c.mix);
    SetupContext setup;
    StreamConfig config;
    config.sample_rate = c.rate;
    tuner->initialize(AudioLayout{2, 2}, config, setup);
    p.set_sample_rate(c.rate);
    tuner->reset();
    Stereo out{input, input};
    for (float& v : out.right) v *= -0.6f;
    BlockContext ctx{};  // no latency reports: the mode never changes
    for (std::size_t start = 0; start + 64 <= input.size(); start += 64) {
        float* ptrs[2] = {out.left.data() + start, out.right.data() + start};
        tuner->process(std::span<float* const>(ptrs, 2), 64, ctx);
    }
    return out;
}

// The highest |x| within 50 ms either side of each sample: the output's
// bound forgets a peak over about that time.
std::vector<float> short_term_peak(const std::vector<float>& x, float rate) {
    const std::size_t reach = samples(0.05, rate);
    std::vector<float> peak(x.size());
    std::deque<std::size_t> tops;  // positions of ever smaller |x|, the highest first
    std::size_t taken = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        for (; taken < x.size() && taken <= i + reach; ++taken) {
            while (!tops.empty() && std::fabs(x[tops.back()]) <= std::fabs(x[taken])) tops.pop_back();
            tops.push_back(taken);
        }
        while (tops.front() + reach < i) tops.pop_front();
        peak[i] = std::fabs(x[tops.front()]);
    }
    return peak;
}

// The output with the correction peaks at most OUTPUT_LIMIT times as high as
// the one without it around the same time, and goes over full scale only
// where that one does.
TEST(FormantOutputBound, HoldsTheFinalOutputAgainstTheOutputWithoutCorrection) {
    struct Case {
        Material material;
        Setting setting;
    };
    const Case cases[] = {
        {Material::ClickedNotes, {EngineMode::Studio, 44100.0f, 7, 250.0f, 1.0f}},
        {Material::ClickedNotes, {EngineMode::Classic, 44100.0f, 7, 250.0f, 1.0f}},
        {Material::ClickedNotes, {EngineMode::HQ, 44100.0f, 7, 250.0f, 0.5f}},
        {Material::ClickedNotes, {EngineMode::Studio, 48000.0f, 7, 250.0f, 0.5f}},
        {Material::Plucks, {EngineMode::Classic, 48000.0f, 7, 250.0f, 0.5f}},
        {Material::ClickedNotes, {EngineMode::HQ, 48000.0f, 7, 250.0f, 1.0f}},
        {Material::ClickedNotes, {EngineMode::Studio, 96000.0f, 7, 250.0f, 1.0f}},
        {Material::ClickedNotes, {EngineMode::Classic, 96000.0f, 7, 250.0f, 0.5f}},
        {Material::ClickedNotes, {EngineMode::HQ, 96000.0f, 7, 250.0f, 1.0f}},
        {Material::Plucks, {EngineMode::Classic, 48000.0f, 4, 250.0f, 1.0f}},
        {Material::Plucks, {EngineMode::Studio, 44100.0f, 2, 120.0f, 0.8f}},
        {Material::HighSine, {EngineMode::Studio, 48000.0f, 1, 78.0f, 1.0f}},
    };
    std::printf("peak formant on / off, worst against the short-term peak (samples over full scale on, off)\n");
    for (const auto& [kind, c] : cases) {
        const char* const material = MATERIAL_NAMES[static_cast<std::size_t>(kind)];
        const char* const mode = ENGINE_MODE_NAMES[static_cast<std::size_t>(c.mode)];
        SCOPED_TRACE(testing::Message() << material << " " << mode << " at " << c.rate << " drop " << c.drop);
        const std::vector<float> input = kind == Material::ClickedNotes ? clicked_notes(c.rate)
                                         : kind == Material::Plucks     ? plucks(c.rate)
                                                                        : high_sine(c.rate);
        const Stereo off = render(input, c, false);
        const Stereo on = render(input, c, true);
        const std::size_t from = samples(LEAD_S, c.rate);
        double worst = 0.0;
        float peak_off = 0.0f, peak_on = 0.0f;
        std::size_t over_off = 0, over_on = 0, clipped = 0;
        for (const auto& [a, b] : {std::pair{&off.left, &on.left}, std::pair{&off.right, &on.right}}) {
            const std::vector<float> reference = short_term_peak(*a, c.rate);
            for (std::size_t i = from; i < b->size(); ++i) {
                const float y = std::fabs((*b)[i]);
                peak_off = std::fmax(peak_off, std::fabs((*a)[i]));
                peak_on = std::fmax(peak_on, y);
                over_off += std::fabs((*a)[i]) > 1.0f ? 1 : 0;
                over_on += y > 1.0f ? 1 : 0;
                if (y > 0.0f) worst = std::max(worst, static_cast<double>(y) / reference[i]);
                clipped += y > 1.0f && reference[i] <= 1.0f ? 1 : 0;
            }
        }
        std::printf("  %-13s %-7s %6.0f Hz drop %d, low cut %3.0f, mix %.1f: %.3f / %.3f, worst %.3f (%zu, %zu)\n",
                    material, mode, c.rate, c.drop, c.low_cut, c.mix, peak_on, peak_off, worst, over_on, over_off);
        // Within the float rounding of the gain and, in HQ, of the
        // uncorrected output, which is the corrected one plus what the
        // correction took away.
        EXPECT_LE(worst, OUTPUT_LIMIT * (1.0 + 1e-4));
        EXPECT_EQ(clipped, 0u);
    }
}

// On held low notes the correction changes where in each period the output
// peaks more than by how much; the bound must not take that for a peak too
// high and colour the notes. So past the first half second the output is,
// to the bit, the corrected one the engines give without any bound (mix at
// 1, no low cut), at the octave, where the periods are longest.
TEST(FormantOutputBound, LeavesHeldLowNotesAsTheCorrectionMadeThem) {
    constexpr float RATE = 48000.0f;
    const std::size_t length = 3 * static_cast<std::size_t>(RATE) / 2, from = static_cast<std::size_t>(RATE) / 2;
    for (double f0 : {110.0, 82.41}) {
        const std::vector<float> input = test::resonant_pulses(f0, RATE, length);
        for (EngineMode mode : {EngineMode::Studio, EngineMode::Classic, EngineMode::HQ}) {
            SCOPED_TRACE(testing::Message() << f0 << " Hz " << ENGINE_MODE_NAMES[static_cast<std::size_t>(mode)]);
            const Stereo out = render(input, Setting{mode, RATE, 7, LOW_CUT_OFF_HZ, 1.0f}, true);

            // The same engines, run as the plug-in runs them, heard unbounded.
            DownTunerParams p;
            p.mode.set_value(static_cast<float>(mode));
            p.formant.set_value(1.0f);
            StreamConfig config;
            config.sample_rate = RATE;
            const auto engines = EngineConfiguration::make(AudioLayout{2, 2}, config, p);
            const bool hq = mode == EngineMode::HQ;
            std::size_t differ = 0;
            for (std::size_t i = 0; i < length; ++i) {
                const float x[2] = {input[i], -0.6f * input[i]};
                const float got[2] = {out.left[i], out.right[i]};
                for (std::size_t c = 0; c < 2; ++c) {
                    WetDry wd = engines->shifter.process_channel(c, x[c]);
                    if (hq) wd = engines->vocoder.push_sample(c, x[c]);
                    differ += i >= from && got[c] != wd.wet ? 1 : 0;
                }
                engines->shifter.control_step(0.5f);
                if (hq) engines->vocoder.process_sample(0.5f);
            }
            EXPECT_EQ(hq ? engines->vocoder.formant_amount : engines->shifter.formant_mix, 1.0f);
            EXPECT_EQ(differ, 0u);
        }
    }
}

}  // namespace
}  // namespace output_bound_test
}  // namespace qb
