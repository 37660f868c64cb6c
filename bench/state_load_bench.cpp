// How long a state load at 48 kHz keeps the audio thread from the plug-in
// lock, which it needs for every sub-block.
//
// BM_LockedPartOfALoad times what a load does under the lock (the engine
// exchange and the plug-in reset of the ramps), with the engines built
// beforehand as the loading thread builds them. BM_AudioWaitDuringLoads runs
// whole loads through the instance's state extension on this thread while a
// second thread takes and releases the plug-in lock as fast as it can, as an
// audio thread would between sub-blocks, and reports the longest it waited.
// Loads alternate between HQ and Classic, so every one changes the mode and
// the latency. Counters in microseconds: mean_us and worst_us of the locked
// part; worst_wait_us and mean_load_us (a whole load, lock or not).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/clap_wrapper.h"
#include "lib/down_tuner.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kRate = 48000.0f;

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void BM_LockedPartOfALoad(benchmark::State& state) {
    auto tuner = qb::DownTuner::create();
    qb::StreamConfig config;
    config.sample_rate = kRate;
    const qb::AudioLayout layout{2, 2};
    qb::SetupContext setup;
    tuner->initialize(layout, config, setup);
    tuner->reset();

    double worst = 0.0, total = 0.0;
    int loads = 0;
    for (auto _ : state) {
        tuner->params->mode.set_value(loads % 2 == 0 ? 3.0f : 2.0f);
        auto next = qb::EngineConfiguration::make(layout, config, *tuner->params);
        const auto t0 = Clock::now();
        qb::SetupContext ctx;
        tuner->install_configuration(*next, ctx);
        tuner->settle();
        const double d = micros(Clock::now() - t0);
        worst = std::max(worst, d);
        total += d;
        ++loads;
        benchmark::DoNotOptimize(ctx.latency);
    }
    state.counters["mean_us"] = total / loads;
    state.counters["worst_us"] = worst;
}

// A host that offers nothing and answers every request.
struct QuietHost {
    QuietHost() {
        host.clap_version = CLAP_VERSION_INIT;
        host.name = host.vendor = host.url = host.version = "";
        host.get_extension = [](const clap_host_t*, const char*) -> const void* { return nullptr; };
        host.request_restart = host.request_process = host.request_callback = [](const clap_host_t*) {};
    }
    clap_host_t host{};
};

// An input stream over a framed state document.
struct StateBytes {
    explicit StateBytes(const std::string& json) {
        const std::uint64_t n = json.size();
        bytes.resize(8 + json.size());
        for (int i = 0; i < 8; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(n >> (8 * i));
        std::memcpy(bytes.data() + 8, json.data(), json.size());
    }
    static std::int64_t CLAP_ABI read(const clap_istream_t* s, void* out, std::uint64_t size) {
        auto* self = static_cast<StateBytes*>(s->ctx);
        const std::uint64_t n = std::min<std::uint64_t>(size, self->bytes.size() - self->pos);
        std::memcpy(out, self->bytes.data() + self->pos, n);
        self->pos += n;
        return static_cast<std::int64_t>(n);
    }
    std::vector<char> bytes;
    std::size_t pos = 0;
    clap_istream_t stream{this, &StateBytes::read};
};

void BM_AudioWaitDuringLoads(benchmark::State& state) {
    QuietHost host;
    auto wrapper = qb::ClapWrapper::create(&host.host);
    const clap_plugin_t* plugin = wrapper->clap();
    plugin->init(plugin);
    plugin->activate(plugin, kRate, 1, 512);
    const auto* ext = static_cast<const clap_plugin_state_t*>(plugin->get_extension(plugin, CLAP_EXT_STATE));

    // The audio side spins on try_lock rather than sleeping in lock(), so a
    // wait is the time the lock was held, not the scheduler's time to wake a
    // sleeper. Only waits that found the lock held are kept.
    std::atomic<bool> stop{false};
    std::vector<double> waits;
    waits.reserve(1 << 20);
    std::thread audio([&] {
        while (!stop.load(std::memory_order_relaxed)) {
            if (wrapper->plugin_lock.try_lock()) {
                wrapper->plugin_lock.unlock();
                continue;
            }
            const auto t0 = Clock::now();
            while (!wrapper->plugin_lock.try_lock()) {
            }
            const double d = micros(Clock::now() - t0);
            wrapper->plugin_lock.unlock();
            if (waits.size() < waits.capacity()) waits.push_back(d);
        }
    });

    double total = 0.0;
    int loads = 0;
    for (auto _ : state) {
        StateBytes bytes(std::string(R"({"params":{"mode":{"i32":)") + (loads % 2 == 0 ? "3" : "2") +
                         R"(}},"fields":{}})");
        const auto t0 = Clock::now();
        ext->load(plugin, &bytes.stream);
        total += micros(Clock::now() - t0);
        ++loads;
    }
    stop.store(true);
    audio.join();
    std::sort(waits.begin(), waits.end());
    const auto at = [&](double q) {
        return waits.empty() ? 0.0 : waits[static_cast<std::size_t>(q * static_cast<double>(waits.size() - 1))];
    };
    state.counters["held_found"] = static_cast<double>(waits.size());
    state.counters["median_wait_us"] = at(0.5);
    state.counters["worst_wait_us"] = at(1.0);
    state.counters["mean_load_us"] = total / loads;
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
}

}  // namespace

BENCHMARK(BM_LockedPartOfALoad)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AudioWaitDuringLoads)->Iterations(200)->Unit(benchmark::kMicrosecond);
