// CPU cost of the whole per-sample path (DownTuner::process) per mode, over
// ten seconds of 48 kHz stereo chords, in 64-sample blocks, with the formant
// correction off and on. Counters: cpu_per_audio_second (fraction of one
// core) and worst_block_budget (the slowest block's share of its real-time
// budget), both from each block's fastest time over the iterations.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "guitar_material.h"
#include "lib/down_tuner.h"
#include "platform/framework/flush_to_zero.h"
#include "stereo_tuner.h"

namespace {

constexpr float kRate = 48000.0f;
constexpr std::uint32_t kBlock = 64;

const std::vector<std::vector<float>>& material() {
    static const auto m = qb::bench::plucked_chords(kRate, 10.0f, 2);
    return m;
}

std::unique_ptr<qb::DownTuner> make_tuner(qb::EngineMode mode, float drop, bool formant) {
    return qb::bench::make_stereo_tuner(kRate, mode, static_cast<int>(drop), formant);
}

// Every iteration replays the same audio from a reset, and each block counts
// with its fastest time: a block that another process pre-empted does not
// count as slow, so figures of a busy machine still compare.
struct BlockTimes {
    std::vector<double> fastest = std::vector<double>(material()[0].size() / kBlock, 1e9);

    // Processes the block that starts at `start` and keeps its time.
    void run(qb::DownTuner& tuner, std::size_t start) {
        std::vector<float>& l = left;
        std::vector<float>& r = right;
        std::copy_n(material()[0].begin() + static_cast<std::ptrdiff_t>(start), kBlock, l.begin());
        std::copy_n(material()[1].begin() + static_cast<std::ptrdiff_t>(start), kBlock, r.begin());
        float* ptrs[2] = {l.data(), r.data()};
        qb::bench::NullSink sink;
        qb::BlockContext ctx{&sink, nullptr};
        const auto t0 = std::chrono::steady_clock::now();
        tuner.process(std::span<float* const>(ptrs, 2), kBlock, ctx);
        const auto t1 = std::chrono::steady_clock::now();
        double& slot = fastest[start / kBlock];
        slot = std::min(slot, std::chrono::duration<double>(t1 - t0).count());
        benchmark::DoNotOptimize(l.data());
    }
    double cpu_per_audio_second() const {
        double total = 0.0;
        for (double t : fastest) total += t;
        return total / (static_cast<double>(material()[0].size()) / kRate);
    }
    double worst_block_budget() const {
        return *std::max_element(fastest.begin(), fastest.end()) / (kBlock / static_cast<double>(kRate));
    }

    std::vector<float> left = std::vector<float>(kBlock);
    std::vector<float> right = std::vector<float>(kBlock);
};

void BM_DownTuner(benchmark::State& state) {
    auto tuner = make_tuner(static_cast<qb::EngineMode>(state.range(0)), static_cast<float>(state.range(1)),
                            state.range(2) != 0);
    BlockTimes times;
    // The host glue processes with flush-to-zero on; so does the bench.
    const qb::fw::FlushToZeroScope ftz;
    for (auto _ : state) {
        tuner->reset();
        for (std::size_t start = 0; start + kBlock <= material()[0].size(); start += kBlock) times.run(*tuner, start);
    }
    state.counters["cpu_per_audio_second"] = times.cpu_per_audio_second();
    state.counters["worst_block_budget"] = times.worst_block_budget();
}

// What the formant correction adds: the same audio through one record with
// the correction off and one with it on, block by block in turn, so both see
// the same state of the machine. Counters: cpu_off and cpu_on (fractions of
// one core) and added (their difference).
void BM_FormantCost(benchmark::State& state) {
    const auto mode = static_cast<qb::EngineMode>(state.range(0));
    const auto drop = static_cast<float>(state.range(1));
    auto off = make_tuner(mode, drop, false);
    auto on = make_tuner(mode, drop, true);
    BlockTimes off_times, on_times;
    const qb::fw::FlushToZeroScope ftz;
    for (auto _ : state) {
        off->reset();
        on->reset();
        for (std::size_t start = 0; start + kBlock <= material()[0].size(); start += kBlock) {
            off_times.run(*off, start);
            on_times.run(*on, start);
        }
    }
    state.counters["cpu_off"] = off_times.cpu_per_audio_second();
    state.counters["cpu_on"] = on_times.cpu_per_audio_second();
    state.counters["added"] = on_times.cpu_per_audio_second() - off_times.cpu_per_audio_second();
}

}  // namespace

// Modes: 0 Studio, 1 Live, 2 Classic, 3 HQ; drop index 1 is -2 semitones, 7 the
// octave; formant 0 off, 1 on (Live ignores it).
BENCHMARK(BM_DownTuner)
    ->ArgsProduct({{0, 1, 2, 3}, {1, 7}, {0, 1}})
    ->ArgNames({"mode", "drop", "formant"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The modes that run the correction.
BENCHMARK(BM_FormantCost)
    ->ArgsProduct({{0, 2, 3}, {1, 7}})
    ->ArgNames({"mode", "drop"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);
