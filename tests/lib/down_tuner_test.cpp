#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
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

    // Processes planar audio in place in blocks of the given size.
    void run(std::vector<std::vector<float>>& audio, std::uint32_t block = 64) {
        const std::size_t frames = audio[0].size();
        BlockContext ctx{&sink, nullptr};
        for (std::size_t start = 0; start < frames; start += block) {
            const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(block, frames - start));
            float* ptrs[2] = {audio[0].data() + start, channels > 1 ? audio[1].data() + start : nullptr};
            ASSERT_EQ(tuner->process(std::span<float* const>(ptrs, channels), n, ctx), ProcessStatus::Normal);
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

}  // namespace

TEST(DownTuner, LatencyPerModeAndRate) {
    struct Case {
        float rate;
        std::uint32_t studio, live, classic, hq;
    };
    const Case cases[] = {
        {44100.0f, 551, 69, 69, 8192},
        {48000.0f, 600, 75, 75, 8192},
        {88200.0f, 1103, 135, 135, 16384},
        {96000.0f, 1200, 147, 147, 16384},
    };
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
                SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " channels " << channels << " routing "
                                                << routing);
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
                            if (channels == 1) expected = x0;
                            else if (routing == 1) expected = x0;
                            else if (routing == 2) expected = x1;
                            else if (routing == 3) expected = (x0 + x1) * 0.5f;
                            else expected = c == 0 ? x0 : x1;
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
