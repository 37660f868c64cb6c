// CPU cost of the splice shifter alone per mode, over ten seconds of 48 kHz
// stereo chords: per sample, process_channel for both channels, then
// control_step. Counters: cpu_per_audio_second (fraction of one core) and
// worst_block_budget (the slowest 64-sample block's share of its real-time
// budget of 1.33 ms). Every iteration replays the same audio from a reset, so
// each block's time is taken as its fastest over the iterations: a block that
// another process pre-empted does not count as slow.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "dsp/splice_shifter.h"
#include "guitar_material.h"

namespace {

void BM_SpliceShifter(benchmark::State& state) {
    const auto mode = static_cast<qb::EngineMode>(state.range(0));
    const float ratio =
        state.range(1) == 12 ? 0.5f : static_cast<float>(std::pow(2.0, -static_cast<double>(state.range(1)) / 12.0));
    constexpr float kRate = 48000.0f;
    constexpr std::size_t kBlock = 64;
    static const auto material = qb::bench::plucked_chords(kRate, 10.0f, 2);
    const std::size_t frames = material[0].size();

    auto shifter = std::make_unique<qb::SpliceShifter>();
    shifter->configure(2, kRate);
    shifter->apply_mode(mode);
    shifter->primed = true;
    shifter->formant_target = state.range(2) != 0 ? 1.0f : 0.0f;

    std::vector<double> block_time(frames / kBlock, 1e9);
    double total = 0.0;
    float sink = 0.0f;
    for (auto _ : state) {
        shifter->reset();
        for (std::size_t start = 0; start + kBlock <= frames; start += kBlock) {
            const auto t0 = std::chrono::steady_clock::now();
            for (std::size_t i = start; i < start + kBlock; ++i) {
                sink += shifter->process_channel(0, material[0][i]).wet;
                sink += shifter->process_channel(1, material[1][i]).wet;
                shifter->control_step(ratio);
            }
            const auto t1 = std::chrono::steady_clock::now();
            const double dt = std::chrono::duration<double>(t1 - t0).count();
            double& slot = block_time[start / kBlock];
            slot = std::min(slot, dt);
            total += dt;
        }
        benchmark::DoNotOptimize(sink);
    }
    const double worst_block = *std::max_element(block_time.begin(), block_time.end());
    const double audio_seconds = static_cast<double>(frames) / kRate * static_cast<double>(state.iterations());
    state.counters["cpu_per_audio_second"] = total / audio_seconds;
    state.counters["worst_block_budget"] = worst_block / (static_cast<double>(kBlock) / static_cast<double>(kRate));
}

}  // namespace

// Modes: 0 Studio, 1 Live, 2 Classic; drops of 2 semitones and an octave;
// formant correction off and on (the plug-in never turns it on in Live).
BENCHMARK(BM_SpliceShifter)
    ->ArgsProduct({{0, 1, 2}, {2, 12}, {0, 1}})
    ->ArgNames({"mode", "drop", "formant"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
