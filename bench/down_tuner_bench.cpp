// CPU cost of the whole per-sample path (DownTuner::process) per mode, over
// ten seconds of 48 kHz stereo chords, in 64-sample blocks. Counters:
// cpu_per_audio_second (fraction of one core) and worst_block_budget (the
// slowest block's share of its real-time budget).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "guitar_material.h"
#include "lib/down_tuner.h"

namespace {

struct NullSink final : qb::LatencySink {
    void report_latency(std::uint32_t) noexcept override {}
};

void BM_DownTuner(benchmark::State& state) {
    const auto mode = static_cast<qb::EngineMode>(state.range(0));
    const auto drop = static_cast<float>(state.range(1));
    constexpr float kRate = 48000.0f;
    constexpr std::uint32_t kBlock = 64;
    static const auto material = qb::bench::plucked_chords(kRate, 10.0f, 2);
    const std::size_t frames = material[0].size();

    auto tuner = qb::DownTuner::create();
    tuner->params->mode.set_value(static_cast<float>(mode));
    tuner->params->drop.set_value(drop);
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

    double worst_block = 0.0;
    double total = 0.0;
    for (auto _ : state) {
        for (std::size_t start = 0; start + kBlock <= frames; start += kBlock) {
            std::copy_n(material[0].begin() + static_cast<std::ptrdiff_t>(start), kBlock, left.begin());
            std::copy_n(material[1].begin() + static_cast<std::ptrdiff_t>(start), kBlock, right.begin());
            const auto t0 = std::chrono::steady_clock::now();
            tuner->process(std::span<float* const>(ptrs, 2), kBlock, ctx);
            const auto t1 = std::chrono::steady_clock::now();
            const double dt = std::chrono::duration<double>(t1 - t0).count();
            worst_block = std::max(worst_block, dt);
            total += dt;
            benchmark::DoNotOptimize(left.data());
        }
    }
    const double audio_seconds = static_cast<double>(frames) / kRate * static_cast<double>(state.iterations());
    state.counters["cpu_per_audio_second"] = total / audio_seconds;
    state.counters["worst_block_budget"] = worst_block / (kBlock / static_cast<double>(kRate));
}

}  // namespace

// Modes: 0 Studio, 1 Live, 2 Classic, 3 HQ; drop index 1 is -2 semitones, 7 the octave.
BENCHMARK(BM_DownTuner)
    ->ArgsProduct({{0, 1, 2, 3}, {1, 7}})
    ->ArgNames({"mode", "drop"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
