// CPU cost of the whole per-sample path (DownTuner::process) per mode, over
// ten seconds of 48 kHz stereo chords, in 64-sample blocks, with the formant
// correction off and on. Counters: cpu_per_audio_second (fraction of one
// core) and worst_block_budget (the slowest block's share of its real-time
// budget), both from each block's fastest time over the iterations.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "guitar_material.h"
#include "lib/down_tuner.h"
#include "platform/framework/flush_to_zero.h"

namespace {

struct NullSink final : qb::LatencySink {
    void report_latency(std::uint32_t) noexcept override {}
};

void BM_DownTuner(benchmark::State& state) {
    const auto mode = static_cast<qb::EngineMode>(state.range(0));
    const auto drop = static_cast<float>(state.range(1));
    const bool formant = state.range(2) != 0;
    constexpr float kRate = 48000.0f;
    constexpr std::uint32_t kBlock = 64;
    static const auto material = qb::bench::plucked_chords(kRate, 10.0f, 2);
    const std::size_t frames = material[0].size();

    auto tuner = qb::DownTuner::create();
    tuner->params->mode.set_value(static_cast<float>(mode));
    tuner->params->drop.set_value(drop);
    tuner->params->formant.set_value(formant ? 1.0f : 0.0f);
    qb::SetupContext setup;
    qb::StreamConfig config;
    config.sample_rate = kRate;
    tuner->initialize(qb::AudioLayout{2, 2}, config, setup);
    tuner->params->set_sample_rate(kRate);
    tuner->reset();
    NullSink sink;
    qb::BlockContext ctx{&sink, nullptr};
    std::vector<float> left(kBlock), right(kBlock);
    float* ptrs[2] = {left.data(), right.data()};

    // Every iteration replays the same audio from a reset, and each block
    // counts with its fastest time: a block that another process pre-empted
    // does not count as slow, so figures of a busy machine still compare.
    std::vector<double> block_time(frames / kBlock, 1e9);
    // The host glue processes with flush-to-zero on; so does the bench.
    const qb::fw::FlushToZeroScope ftz;
    for (auto _ : state) {
        tuner->reset();
        for (std::size_t start = 0; start + kBlock <= frames; start += kBlock) {
            std::copy_n(material[0].begin() + static_cast<std::ptrdiff_t>(start), kBlock, left.begin());
            std::copy_n(material[1].begin() + static_cast<std::ptrdiff_t>(start), kBlock, right.begin());
            const auto t0 = std::chrono::steady_clock::now();
            tuner->process(std::span<float* const>(ptrs, 2), kBlock, ctx);
            const auto t1 = std::chrono::steady_clock::now();
            double& slot = block_time[start / kBlock];
            slot = std::min(slot, std::chrono::duration<double>(t1 - t0).count());
            benchmark::DoNotOptimize(left.data());
        }
    }
    double total = 0.0;
    for (double t : block_time) total += t;
    const double worst_block = *std::max_element(block_time.begin(), block_time.end());
    state.counters["cpu_per_audio_second"] = total / (static_cast<double>(frames) / kRate);
    state.counters["worst_block_budget"] = worst_block / (kBlock / static_cast<double>(kRate));
}

}  // namespace

// Modes: 0 Studio, 1 Live, 2 Classic, 3 HQ; drop index 1 is -2 semitones, 7 the
// octave; formant 0 off, 1 on (Live ignores it).
BENCHMARK(BM_DownTuner)
    ->ArgsProduct({{0, 1, 2, 3}, {1, 7}, {0, 1}})
    ->ArgNames({"mode", "drop", "formant"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
