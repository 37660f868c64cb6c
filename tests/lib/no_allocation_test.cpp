// The audio path must never allocate: a heap call on the audio thread can
// block on the allocator's lock and glitch the host.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "lib/down_tuner.h"
#include "support/allocation_counter.h"
#include "support/null_latency_sink.h"

using qb::testsupport::allocations;
using qb::testsupport::NullSink;

namespace {

TEST(AudioPath, AllocatesNothingAcrossModesSwitchesAndParameterChanges) {
    using namespace qb;
    auto tuner = DownTuner::create();
    StreamConfig config;
    config.sample_rate = 48000.0f;
    SetupContext setup;
    ASSERT_TRUE(tuner->initialize(AudioLayout{2, 2}, config, setup));
    tuner->params->set_sample_rate(config.sample_rate);
    tuner->reset();
    NullSink sink;
    BlockContext ctx{&sink, nullptr};

    std::vector<float> left(256), right(256);
    float* ptrs[2] = {left.data(), right.data()};
    std::uint64_t t = 0;
    qb::testsupport::allocations_armed = true;
    {
        // The counter itself works.
        auto probe = std::make_unique<int>(1);
        ASSERT_EQ(allocations.exchange(0), 1);
    }
    // Each mode for a while (HQ long enough for several frames), with the
    // parameters moving underneath. The formant correction is on through most
    // of it, across every mode change (Studio to Live to Classic to HQ, and
    // back to Studio), and switched off and on again within each mode, long
    // enough for its countdown and its analyses to run.
    tuner->params->formant.set_value(1.0f);
    const int modes[] = {0, 1, 2, 3, 0};
    int full_mix_blocks = 0;
    for (int step = 0; step < 5 * 200; ++step) {
        if (step % 200 == 0) tuner->params->mode.set_value(static_cast<float>(modes[step / 200]));
        if (step % 200 == 120) tuner->params->formant.set_value(0.0f);
        if (step % 200 == 140) tuner->params->formant.set_value(1.0f);
        if (step % 50 == 0) {
            tuner->params->drop.set_value(static_cast<float>(step / 50 % 8));
            tuner->params->low_cut.set_value(step % 100 == 0 ? 120.0f : 20.0f);
            tuner->params->fine.set_value(static_cast<float>(step % 7) - 3.0f);
            tuner->params->engaged.set_value(step % 150 == 0 ? 0.0f : 1.0f);
        }
        for (std::size_t i = 0; i < left.size(); ++i, ++t) {
            const float phase = static_cast<float>(t % 48000) / 48000.0f;
            left[i] = 0.3f * std::sin(6.2831855f * 196.0f * phase) + ((t % 24000) == 0 ? 0.9f : 0.0f);
            right[i] = 0.3f * std::sin(6.2831855f * 247.0f * phase);
        }
        tuner->process(std::span<float* const>(ptrs, 2), static_cast<std::uint32_t>(left.size()), ctx);
        if (tuner->shifter.formant_mix == 1.0f) ++full_mix_blocks;
    }
    tuner->reset();
    qb::testsupport::allocations_armed = false;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(tuner->current_mode, EngineMode::Studio);
    EXPECT_GT(full_mix_blocks, 300);  // the correction did run
}

}  // namespace
