#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "lib/down_tuner.h"

using namespace qb;

namespace {

// Stores what the audio path reports and counts the reports that change the
// stored figure, which are the ones the instance passes on to the host.
struct RecordingSink final : LatencySink {
    std::atomic<std::uint32_t> current_latency{0};
    int posts = 0;
    void report_latency(std::uint32_t samples) noexcept override {
        if (current_latency.exchange(samples) != samples) ++posts;
    }
};

struct Harness {
    std::unique_ptr<DownTuner> tuner = DownTuner::create();
    RecordingSink sink;
    std::uint32_t channels;

    Harness(float rate, std::uint32_t channel_count, EngineMode mode, bool engaged = true) : channels(channel_count) {
        tuner->params->mode.set_value(static_cast<float>(mode));
        tuner->params->engaged.set_value(engaged ? 1.0f : 0.0f);
        SetupContext ctx;
        StreamConfig config;
        config.sample_rate = rate;
        EXPECT_TRUE(tuner->initialize(AudioLayout{channel_count, channel_count}, config, ctx));
        sink.current_latency = ctx.latency.value_or(0);
        tuner->params->set_sample_rate(rate);
        tuner->reset();
    }

    // Processes planar audio in place in blocks of the given size; after_block
    // may look at the record between blocks.
    void run(std::vector<std::vector<float>>& audio, std::uint32_t block = 64,
             const std::function<void()>& after_block = {}) {
        const std::size_t frames = audio[0].size();
        BlockContext ctx{&sink, nullptr};
        for (std::size_t start = 0; start < frames; start += block) {
            const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(block, frames - start));
            float* ptrs[2] = {audio[0].data() + start, channels > 1 ? audio[1].data() + start : nullptr};
            ASSERT_EQ(tuner->process(std::span<float* const>(ptrs, channels), n, ctx), ProcessStatus::Normal);
            if (after_block) after_block();
        }
    }
};

std::vector<std::vector<float>> noise(std::uint32_t channels, std::size_t frames, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-0.8f, 0.8f);
    std::vector<std::vector<float>> audio(channels, std::vector<float>(frames));
    for (auto& ch : audio)
        for (auto& x : ch) x = d(rng);
    return audio;
}

// Noise bursts that start sharply and die away, like picked notes, one every
// quarter second.
std::vector<std::vector<float>> picked_bursts(std::uint32_t channels, std::size_t frames, float rate) {
    auto audio = noise(channels, frames, 11);
    const auto period = static_cast<std::size_t>(rate / 4.0f);
    for (auto& ch : audio)
        for (std::size_t i = 0; i < frames; ++i) ch[i] *= std::exp(-static_cast<float>(i % period) / (0.05f * rate));
    return audio;
}

bool stable_section(float a1, float a2) { return std::fabs(a2) < 1.0f && std::fabs(a1) < 1.0f + a2; }

}  // namespace

TEST(DownTuner, LatencyPerModeAndRate) {
    struct Case {
        float rate;
        std::uint32_t studio, live, classic, hq;
    };
    // clang-format off
    const Case cases[] = {
        {44100.0f, 551, 69, 69, 8192},
        {48000.0f, 600, 75, 75, 8192},
        {88200.0f, 1103, 135, 135, 16384},
        {96000.0f, 1200, 147, 147, 16384},
        {8000.0f, 100, 15, 15, 2048},  // the lowest rate activation accepts
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(Harness(c.rate, 2, EngineMode::Studio).tuner->mode_latency(), c.studio);
        EXPECT_EQ(Harness(c.rate, 2, EngineMode::Live).tuner->mode_latency(), c.live);
        EXPECT_EQ(Harness(c.rate, 2, EngineMode::Classic).tuner->mode_latency(), c.classic);
        EXPECT_EQ(Harness(c.rate, 2, EngineMode::HQ).tuner->mode_latency(), c.hq);
    }
}

// With the effect bypassed the output is the routed input, delayed by exactly
// the reported latency, bit for bit: the host's delay compensation relies on it.
TEST(DownTuner, BypassIsTheRoutedInputDelayedByTheLatency) {
    for (const EngineMode mode : {EngineMode::Studio, EngineMode::Live, EngineMode::Classic, EngineMode::HQ}) {
        for (const std::uint32_t channels : {1u, 2u}) {
            for (int routing = 0; routing < 4; ++routing) {
                SCOPED_TRACE(testing::Message()
                             << "mode " << int(mode) << " channels " << channels << " routing " << routing);
                Harness h(48000.0f, channels, mode, /*engaged=*/false);
                h.tuner->params->input.set_value(static_cast<float>(routing));
                const std::uint32_t latency = h.tuner->mode_latency();
                const std::size_t frames = latency + 3000;
                auto input = noise(channels, frames, 7);
                auto audio = input;
                h.run(audio, 61);
                for (std::size_t i = 0; i < frames; ++i) {
                    for (std::uint32_t c = 0; c < channels; ++c) {
                        float expected = 0.0f;
                        if (i >= latency) {
                            const std::size_t j = i - latency;
                            const float x0 = input[0][j];
                            const float x1 = channels > 1 ? input[1][j] : x0;
                            if (channels == 1)
                                expected = x0;
                            else if (routing == 1)
                                expected = x0;
                            else if (routing == 2)
                                expected = x1;
                            else if (routing == 3)
                                expected = (x0 + x1) * 0.5f;
                            else
                                expected = c == 0 ? x0 : x1;
                        }
                        ASSERT_EQ(audio[c][i], expected) << "sample " << i << " channel " << c;
                    }
                }
            }
        }
    }
}

TEST(DownTuner, EngageRampTakesTenMilliseconds) {
    Harness h(48000.0f, 2, EngineMode::Classic, /*engaged=*/false);
    EXPECT_EQ(h.tuner->engage_gain, 0.0f);
    h.tuner->params->engaged.set_value(1.0f);
    std::vector<std::vector<float>> audio(2, std::vector<float>(479, 0.0f));
    h.run(audio);
    EXPECT_GT(h.tuner->engage_gain, 0.99f);
    EXPECT_LT(h.tuner->engage_gain, 1.0f);
    audio.assign(2, std::vector<float>(2, 0.0f));
    h.run(audio);
    EXPECT_EQ(h.tuner->engage_gain, 1.0f);
    // Turned off part-way, the gain turns around where it is.
    h.tuner->params->engaged.set_value(0.0f);
    audio.assign(2, std::vector<float>(100, 0.0f));
    h.run(audio);
    EXPECT_NEAR(h.tuner->engage_gain, 1.0f - 100.0f / 480.0f, 1e-4f);
}

TEST(DownTuner, ModeChangeFadesSwitchesAndReportsTheLatencyOnce) {
    Harness h(48000.0f, 2, EngineMode::Classic);
    EXPECT_EQ(h.sink.current_latency.load(), 75u);
    // Live has the same latency as Classic: the switch posts nothing.
    h.tuner->params->mode.set_value(static_cast<float>(EngineMode::Live));
    std::vector<std::vector<float>> audio(2, std::vector<float>(239, 0.1f));
    h.run(audio);
    EXPECT_EQ(h.tuner->current_mode, EngineMode::Classic);
    EXPECT_GT(h.tuner->mode_fade, 0.0f);
    audio.assign(2, std::vector<float>(2, 0.1f));
    h.run(audio);
    EXPECT_EQ(h.tuner->current_mode, EngineMode::Live);
    EXPECT_EQ(h.sink.posts, 0);

    h.tuner->params->mode.set_value(static_cast<float>(EngineMode::HQ));
    audio.assign(2, std::vector<float>(240 + 240, 0.1f));
    h.run(audio, 480);
    EXPECT_EQ(h.tuner->current_mode, EngineMode::HQ);
    EXPECT_EQ(h.sink.current_latency.load(), 8192u);
    EXPECT_EQ(h.sink.posts, 1);
    EXPECT_EQ(h.tuner->mode_fade, 1.0f);
}

TEST(DownTuner, NonFiniteInputNeverReachesTheOutput) {
    Harness h(48000.0f, 2, EngineMode::Studio);
    h.tuner->params->low_cut.set_value(120.0f);
    auto audio = noise(2, 4000, 3);
    audio[0][100] = std::numeric_limits<float>::quiet_NaN();
    audio[1][200] = std::numeric_limits<float>::infinity();
    h.run(audio);
    for (const auto& ch : audio)
        for (float x : ch) ASSERT_TRUE(std::isfinite(x));
}

// A guitar phrase: a three-note chord struck every half second, each note a
// plucked string with a bright attack.
std::vector<float> strummed_phrase(float rate, float seconds) {
    const auto frames = static_cast<std::size_t>(rate * seconds);
    const auto chord_len = static_cast<std::size_t>(rate * 0.5f);
    const double roots[] = {82.41, 110.0, 98.0, 73.42};
    std::vector<float> x(frames, 0.0f);
    for (std::size_t start = 0, k = 0; start < frames; start += chord_len, ++k) {
        for (const double interval : {1.0, 1.5, 2.0}) {
            const double f0 = roots[k % 4] * interval;
            for (std::size_t i = start; i < std::min(frames, start + chord_len); ++i) {
                const double t = static_cast<double>(i - start) / rate;
                double v = 0.0;
                for (int h = 1; h <= 10; ++h)
                    v += std::sin(2.0 * M_PI * f0 * h * t) * std::exp(-t * (2.0 + 1.5 * h)) / h;
                x[i] += static_cast<float>(0.1 * v);
            }
        }
    }
    return x;
}

// A finite sample near the top of the float range must not overflow any
// filter, sum or transform: the engines would carry NaN or infinity until the
// next reset, or leave the heads adrift.
TEST(DownTuner, InputFarBeyondFullScaleLeavesTheEnginesWorking) {
    struct Case {
        const char* name;
        std::uint32_t channels;
        float left, right;  // the spike, per channel
    };
    const Case cases[] = {{"1e38 left", 2, 1e38f, 0.0f}, {"1e38 mono", 1, 1e38f, 0.0f}, {"3e38 both", 2, 3e38f, 3e38f}};
    const float rate = 48000.0f;
    const std::vector<float> phrase = strummed_phrase(rate, 4.0f);
    const std::size_t spike = 2 * 48000 + 100;
    for (const EngineMode mode : {EngineMode::Studio, EngineMode::Live, EngineMode::Classic, EngineMode::HQ}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "mode " << int(mode) << ", " << c.name);
            Harness h(rate, c.channels, mode);
            h.tuner->params->drop.set_value(2.0f);
            std::vector<std::vector<float>> audio(c.channels, phrase);
            audio[0][spike] = c.left;
            if (c.channels > 1) audio[1][spike] = c.right;
            const SpliceShifter& s = h.tuner->shifter;
            double longest_a = 0.0, longest_b = 0.0;
            h.run(audio, 64, [&] {
                longest_a = std::max(longest_a, s.delay_a);
                longest_b = std::max(longest_b, s.delay_b);
            });
            for (const auto& ch : audio)
                for (float x : ch) ASSERT_TRUE(std::isfinite(x));
            const double grace = 0.005 * rate;  // how far an attack may postpone a splice
            EXPECT_LE(longest_a, s.max_delay + grace + 1.0);
            EXPECT_LE(longest_b, s.max_delay + grace + static_cast<double>(s.max_crossfade));
            // Attacks after the spike are still found: the chord at 3.5 s.
            ASSERT_TRUE(s.last_onset.has_value());
            EXPECT_GT(*s.last_onset, s.ring_mask + 1 + static_cast<std::uint64_t>(3.4 * rate));
        }
    }
}

TEST(DownTuner, ScopeDecimationFollowsTheRate) {
    const std::pair<float, std::uint64_t> cases[] = {{44100.0f, 4}, {48000.0f, 4}, {88200.0f, 7}, {96000.0f, 8},
                                                     {22050.0f, 2}, {30000.0f, 3}, {8000.0f, 1}};
    for (const auto& [rate, decimation] : cases) {
        Harness h(rate, 1, EngineMode::Live);
        EXPECT_EQ(h.tuner->scope_decimation, decimation) << rate;
    }
}

TEST(DownTuner, ScopeAveragesRoutedInputAndOutput) {
    Harness h(48000.0f, 2, EngineMode::Live, /*engaged=*/false);
    std::vector<std::vector<float>> audio = {std::vector<float>(400, 0.5f), std::vector<float>(400, 0.25f)};
    h.run(audio);
    EXPECT_EQ(h.tuner->scope->write_index(), 100u);
    std::vector<float> in(3), out(3);
    h.tuner->scope->read_latest(in, out);
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(in[k], 0.375f);
        EXPECT_FLOAT_EQ(out[k], 0.375f);  // bypassed, long past the latency
    }
}

// The low cut acts on the shifted signal only, and is bypassed at 20 Hz.
TEST(DownTuner, LowCutFiltersTheShiftedSignalOnly) {
    struct Case {
        float cut;
        bool engaged;
        float expected_tail;  // the output of a held DC input, long after it began
        float tolerance;
    };
    const Case cases[] = {{250.0f, true, 0.0f, 1e-3f}, {20.0f, true, 0.5f, 1e-3f}, {250.0f, false, 0.5f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cut << " Hz, engaged " << c.engaged);
        Harness h(48000.0f, 2, EngineMode::Live, c.engaged);
        h.tuner->params->low_cut.set_value(c.cut);
        h.tuner->params->set_sample_rate(48000.0f);  // no glide: the first check takes the value
        std::vector<std::vector<float>> audio(2, std::vector<float>(1, 0.5f));
        h.run(audio);
        EXPECT_EQ(h.tuner->low_cut_hz, c.cut) << "the first check falls on the first sample";
        audio.assign(2, std::vector<float>(24000, 0.5f));
        h.run(audio);
        EXPECT_NEAR(audio[0].back(), c.expected_tail, c.tolerance);
        EXPECT_NEAR(audio[1].back(), c.expected_tail, c.tolerance);
    }
}

// At the lowest rate activation accepts, every fixed-frequency section is
// still a stable filter below Nyquist, and the detector still hears a pick.
TEST(DownTuner, EveryFixedFilterHoldsAtTheLowestAcceptedRate) {
    const auto rate = static_cast<float>(MIN_SAMPLE_RATE);
    Harness h(rate, 2, EngineMode::Classic);
    h.tuner->params->low_cut.set_value(250.0f);  // the top of its range, nearest Nyquist
    h.tuner->params->set_sample_rate(rate);
    std::vector<std::vector<float>> audio(2, std::vector<float>(1, 0.0f));
    h.run(audio);
    const DownTuner& t = *h.tuner;
    ASSERT_EQ(t.low_cut_hz, 250.0f);
    const struct {
        const char* name;
        float a1, a2;
    } sections[] = {
        {"low cut", t.low_cut.a1, t.low_cut.a2},
        {"anti-alias low-pass", t.shifter.aa_coeffs.a1, t.shifter.aa_coeffs.a2},
        {"crossover low-pass", t.shifter.xover_lp.a1, t.shifter.xover_lp.a2},
        {"crossover high-pass", t.shifter.xover_hp.a1, t.shifter.xover_hp.a2},
        {"shifter's detector high-pass", t.shifter.detector.hp.a1, t.shifter.detector.hp.a2},
        {"vocoder's detector high-pass", t.vocoder.detector.hp.a1, t.vocoder.detector.hp.a2},
    };
    for (const auto& s : sections) EXPECT_TRUE(stable_section(s.a1, s.a2)) << s.name << ": " << s.a1 << ", " << s.a2;

    TransientDetector detector;
    detector.configure(rate);
    std::size_t onsets = 0;
    for (std::size_t i = 0; i < 4000; ++i) {
        const float x = i == 1000 ? 1.0f : 0.0f;
        const Onset o = detector.step(std::fabs(x), x);
        if (o.kind == OnsetKind::NoOnset) continue;
        ++onsets;
        EXPECT_EQ(i, 1000u);
        EXPECT_EQ(o.kind, OnsetKind::HighBand);
    }
    EXPECT_EQ(onsets, 1u);
}

// Picked notes through every mode at the lowest accepted rate, formant
// correction on and the low cut at its top: the audio and the detectors'
// filter states stay finite and bounded.
TEST(DownTuner, EveryModeStaysBoundedAtTheLowestAcceptedRate) {
    const auto rate = static_cast<float>(MIN_SAMPLE_RATE);
    for (EngineMode mode : {EngineMode::Studio, EngineMode::Live, EngineMode::Classic, EngineMode::HQ}) {
        SCOPED_TRACE(static_cast<int>(mode));
        Harness h(rate, 2, mode);
        h.tuner->params->low_cut.set_value(250.0f);
        h.tuner->params->formant.set_value(1.0f);
        h.tuner->params->set_sample_rate(rate);
        auto audio = picked_bursts(2, static_cast<std::size_t>(3.0f * rate), rate);
        h.run(audio);
        float peak = 0.0f;
        for (const auto& ch : audio)
            for (float x : ch) {
                ASSERT_TRUE(std::isfinite(x));
                peak = std::fmax(peak, std::fabs(x));
            }
        EXPECT_GT(peak, 0.05f);
        EXPECT_LT(peak, 4.0f);
        for (const TransientDetector* d : {&h.tuner->shifter.detector, &h.tuner->vocoder.detector})
            for (const BiquadState& z : d->hp_state) {
                EXPECT_LT(std::fabs(z.s1), 4.0f);
                EXPECT_LT(std::fabs(z.s2), 4.0f);
            }
    }
}
