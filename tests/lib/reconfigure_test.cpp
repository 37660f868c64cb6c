// A state load rebuilds the engines for the running stream. Whatever played
// before, the record must come out of it exactly as a fresh record set up
// with the loaded values: same latency, and the same output sample for sample.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "lib/down_tuner.h"
#include "support/null_latency_sink.h"

using namespace qb;

using qb::testsupport::NullSink;

namespace {

constexpr float RATE = 48000.0f;
constexpr std::uint32_t BLOCK = 128;

struct Values {
    EngineMode mode;
    bool formant;
    bool engaged;
    std::int32_t drop;
    float low_cut;
};

void set(DownTuner& t, const Values& v) {
    DownTunerParams& p = *t.params;
    p.mode.set_value(static_cast<float>(v.mode));
    p.formant.set_value(v.formant ? 1.0f : 0.0f);
    p.engaged.set_value(v.engaged ? 1.0f : 0.0f);
    p.drop.set_value(static_cast<float>(v.drop));
    p.low_cut.set_value(v.low_cut);
    p.set_sample_rate(RATE);
}

// The plug-in's activation: engines built for the stream, then the reset at
// the start of processing.
std::uint32_t activate(DownTuner& t, std::uint32_t channels) {
    SetupContext ctx;
    StreamConfig config;
    config.sample_rate = RATE;
    EXPECT_TRUE(t.initialize(AudioLayout{channels, channels}, config, ctx));
    t.reset();
    return ctx.latency.value_or(0);
}

// What a state load does to the running record: engines built aside for the
// loaded values, then exchanged in and the ramps settled. With `late` the
// values move only after the engines were built, as when automation changes
// the mode during the build; the exchange must then catch up.
std::uint32_t load(DownTuner& t, std::uint32_t channels, const Values& v, bool late) {
    StreamConfig config;
    config.sample_rate = RATE;
    if (!late) set(t, v);
    const auto next = EngineConfiguration::make(AudioLayout{channels, channels}, config, *t.params);
    if (late) set(t, v);
    SetupContext ctx;
    t.install_configuration(*next, ctx);
    t.settle();
    return ctx.latency.value_or(0);
}

std::vector<float> run(DownTuner& t, std::uint32_t channels, std::size_t blocks, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    std::vector<float> out;
    std::vector<float> a(BLOCK), b(BLOCK);
    float* ptrs[2] = {a.data(), b.data()};
    NullSink sink;
    BlockContext ctx{&sink, nullptr};
    for (std::size_t k = 0; k < blocks; ++k) {
        for (std::uint32_t i = 0; i < BLOCK; ++i) {
            a[i] = d(rng) * (i % 97 == 0 ? 1.0f : 0.2f);
            b[i] = d(rng) * 0.2f;
        }
        EXPECT_EQ(t.process(std::span<float* const>(ptrs, channels), BLOCK, ctx), ProcessStatus::Normal);
        out.insert(out.end(), a.begin(), a.end());
        if (channels > 1) out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

}  // namespace

TEST(Reconfigure, ALoadLeavesTheRecordAsAFreshOneWithTheLoadedValues) {
    const Values before{EngineMode::Classic, false, true, 0, 20.0f};
    // clang-format off
    const Values loads[] = {
        {EngineMode::HQ, false, true, 7, 20.0f},      {EngineMode::Studio, true, true, 3, 120.0f},
        {EngineMode::Live, true, false, 1, 20.0f},    {EngineMode::Classic, false, true, 5, 250.0f},
        {EngineMode::HQ, true, true, 2, 80.0f},
    };
    // clang-format on
    for (const bool late : {false, true}) {
        for (const std::uint32_t channels : {2u, 1u}) {
            for (const Values& v : loads) {
                SCOPED_TRACE(testing::Message() << channels << " channels, mode " << static_cast<int>(v.mode)
                                                << (late ? ", values moved during the build" : ""));
                auto running = DownTuner::create();
                set(*running, before);
                activate(*running, channels);
                run(*running, channels, 200, 1);  // history in every ring, a splice or two
                const std::uint32_t loaded_latency = load(*running, channels, v, late);

                auto fresh = DownTuner::create();
                set(*fresh, v);
                EXPECT_EQ(loaded_latency, activate(*fresh, channels));
                EXPECT_EQ(running->current_mode, fresh->current_mode);
                const std::size_t blocks = v.mode == EngineMode::HQ ? 160 : 60;
                ASSERT_EQ(run(*running, channels, blocks, 2), run(*fresh, channels, blocks, 2));
            }
        }
    }
}
