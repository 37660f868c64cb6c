// HQ engine cost: the phase vocoder alone over 10 s of 48 kHz stereo plucked
// chords. Reports CPU per second of audio and the worst 64-sample block, since
// both channels' frames fall on the same sample once per hop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "guitar_material.h"
#include "vocoder/phase_vocoder.h"

namespace {

constexpr float kRate = 48000.0f;
constexpr std::size_t kSeconds = 10;
constexpr std::size_t kBlock = 64;

double thread_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

void BM_VocoderStereo48k(benchmark::State& state) {
#if defined(__SSE__)
    // The plug-in processes with flush-to-zero on.
    const unsigned saved_csr = _mm_getcsr();
    _mm_setcsr(saved_csr | 0x8000u);
#endif
    const float ratio = static_cast<float>(std::exp2(-static_cast<double>(state.range(0)) / 12.0));
    const auto material = qb::bench::plucked_chords(kRate, static_cast<float>(kSeconds), 2);
    const std::vector<float>& left = material[0];
    const std::vector<float>& right = material[1];
    const std::size_t n = left.size();
    qb::PhaseVocoder v;
    v.configure(2, kRate);
    // Reset takes the formant target at once.
    v.formant_target = state.range(1) != 0 ? 1.0f : 0.0f;

    std::vector<double> block_times;
    block_times.reserve((n / kBlock + 1) * 8);
    // Each block's fastest time over the iterations, which replay the same
    // audio from a reset: what a block costs apart from pre-emption.
    std::vector<double> fastest((n + kBlock - 1) / kBlock, 1e9);
    double total = 0.0;
    float sink = 0.0f;
    for (auto _ : state) {
        v.reset();
        for (std::size_t b = 0; b < n; b += kBlock) {
            const double t0 = thread_cpu_seconds();
            const std::size_t e = std::min(n, b + kBlock);
            for (std::size_t i = b; i < e; ++i) {
                const qb::WetDry l = v.push_sample(0, left[i]);
                const qb::WetDry r = v.push_sample(1, right[i]);
                v.process_sample(ratio);
                sink += l.wet + r.wet;
            }
            const double dt = thread_cpu_seconds() - t0;
            block_times.push_back(dt);
            fastest[b / kBlock] = std::min(fastest[b / kBlock], dt);
            total += dt;
        }
    }
    benchmark::DoNotOptimize(sink);
    const double audio_seconds = static_cast<double>(kSeconds) * static_cast<double>(state.iterations());
    const double block_budget = static_cast<double>(kBlock) / kRate;
    state.counters["cpu_pct_of_core"] = 100.0 * total / audio_seconds;
    double fastest_total = 0.0;
    for (double t : fastest) fastest_total += t;
    state.counters["cpu_pct_of_core_fastest"] = 100.0 * fastest_total / static_cast<double>(kSeconds);
    // One block in 32 (a hop of 2048 samples) carries both channels' frames;
    // the median of those shows the frame cost apart from scheduling noise,
    // the maximum is the worst case seen.
    std::sort(block_times.begin(), block_times.end());
    const double worst_block = block_times.back();
    const double frame_block = block_times[block_times.size() - block_times.size() / 64];
    state.counters["worst_block_us"] = 1e6 * worst_block;
    state.counters["worst_block_pct_budget"] = 100.0 * worst_block / block_budget;
    state.counters["frame_block_median_us"] = 1e6 * frame_block;
#if defined(__SSE__)
    _mm_setcsr(saved_csr);
#endif
}

}  // namespace

// Arguments: semitones down (2 = drop -2, 12 = OCT); formant correction off or on.
BENCHMARK(BM_VocoderStereo48k)
    ->ArgsProduct({{2, 12}, {0, 1}})
    ->ArgNames({"drop", "formant"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
