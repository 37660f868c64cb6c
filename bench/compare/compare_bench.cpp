// Quillbend against SoundTouch, in one run on the same material: every mode of
// the plug-in's audio path (DownTuner::process, the formant correction off,
// and on in the modes that have it) and SoundTouch's pitch shifter with its
// default settings, each lowering a stereo 48 kHz guitar phrase by 2 and by 12
// semitones, in 64-sample blocks on one pinned thread. HQ also runs on
// KissFFT, the transform the engines were first built on, to show what our
// own transform is worth.
//
// Each replay runs every engine through the whole phrase from a reset, one
// engine after the other, so all of them see the same state of the machine;
// every block keeps its fastest time over the replays, so a block that another
// process pre-empted does not count as slow. Afterwards the program prints a
// table: CPU as a share of one core, the ratio to SoundTouch at the same
// interval, the slowest 64-sample block as a share of its real-time budget,
// and the latency.
//
//   quillbend_compare [--replays=N] [--seconds=S] [--cpu=N] [--only=TEXT] [benchmark flags]
//
// --only keeps the Quillbend rows whose name contains TEXT, for profiling one
// engine; SoundTouch always runs, as the reference of the ratios.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "guitar_material.h"
#include "lib/down_tuner.h"
#include "platform/framework/flush_to_zero.h"
#include "stereo_tuner.h"
#include "support/kiss_fft_backend.h"

namespace {

constexpr float kRate = 48000.0f;
constexpr std::size_t kBlock = 64;
constexpr int kDrops[2] = {1, 7};  // drop indexes: -2 semitones and the octave
constexpr float kSemitones[2] = {-2.0f, -12.0f};

struct Options {
    int replays = 5;
    float seconds = 20.0f;
    int cpu = -1;      // -1: the processor the program starts on
    std::string only;  // non-empty: only the rows whose name contains it (SoundTouch always runs)
};
Options g_options;

using Material = std::vector<std::vector<float>>;

const Material& material() {
    static const Material m = qb::bench::guitar_phrase(kRate, g_options.seconds, 2);
    return m;
}

// One engine as the table shows it: processes a stereo block in place.
class Engine {
  public:
    virtual ~Engine() = default;
    virtual void reset() = 0;
    virtual void process(float* left, float* right, std::size_t n) = 0;
    virtual std::uint32_t latency() const = 0;
};

class QuillbendEngine final : public Engine {
  public:
    QuillbendEngine(qb::EngineMode mode, int drop, bool formant)
        : tuner_(qb::bench::make_stereo_tuner(kRate, mode, drop, formant)) {}
    void reset() override { tuner_->reset(); }
    void process(float* left, float* right, std::size_t n) override {
        float* channels[2] = {left, right};
        qb::BlockContext ctx{&sink_, nullptr};
        tuner_->process(std::span<float* const>(channels, 2), static_cast<std::uint32_t>(n), ctx);
    }
    std::uint32_t latency() const override { return tuner_->mode_latency(); }

  private:
    std::unique_ptr<qb::DownTuner> tuner_;
    qb::bench::NullSink sink_;
};

// SoundTouch takes interleaved samples; the interleaving is done outside the
// timed block, which only counts what SoundTouch itself does.
class SoundTouchEngine final : public Engine {
  public:
    explicit SoundTouchEngine(float semitones) {
        st_.setSampleRate(static_cast<unsigned>(kRate));
        st_.setChannels(2);
        st_.setPitchSemiTones(semitones);
        in_.resize(2 * kBlock);
        out_.resize(2 * kBlock * 8);
    }
    void reset() override { st_.clear(); }
    void process(float* left, float* right, std::size_t n) override {
        st_.putSamples(in_.data(), static_cast<unsigned>(n));
        while (st_.receiveSamples(out_.data(), static_cast<unsigned>(out_.size() / 2)) != 0) {
        }
        // The plug-ins write their output in place; so does this, for the sink.
        for (std::size_t i = 0; i < n; ++i) {
            left[i] = out_[2 * i];
            right[i] = out_[2 * i + 1];
        }
    }
    void load(const float* left, const float* right, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            in_[2 * i] = left[i];
            in_[2 * i + 1] = right[i];
        }
    }
    std::uint32_t latency() const override {
        auto& st = const_cast<soundtouch::SoundTouch&>(st_);
        return static_cast<std::uint32_t>(st.getSetting(SETTING_INITIAL_LATENCY));
    }

  private:
    soundtouch::SoundTouch st_;
    std::vector<float> in_;
    std::vector<float> out_;
};

struct Row {
    std::string name;
    std::unique_ptr<Engine> engines[2];  // -2 and -12 semitones
    std::vector<double> fastest[2];      // per block, seconds
};

std::vector<Row> make_rows() {
    std::vector<Row> rows;
    auto add = [&](const char* name, auto make) {
        Row r;
        r.name = name;
        for (int d = 0; d < 2; ++d) {
            r.engines[d] = make(d);
            r.fastest[d].assign(material()[0].size() / kBlock, 1e9);
        }
        rows.push_back(std::move(r));
    };
    add("SoundTouch (WSOLA, defaults)", [](int d) { return std::make_unique<SoundTouchEngine>(kSemitones[d]); });
    struct Mode {
        const char* name;
        qb::EngineMode mode;
        bool formant;
        bool kiss = false;  // HQ planned on KissFFT instead of our transform
    };
    const Mode modes[] = {{"Quillbend Classic", qb::EngineMode::Classic, false},
                          {"Quillbend Live", qb::EngineMode::Live, false},
                          {"Quillbend Studio", qb::EngineMode::Studio, false},
                          {"Quillbend HQ", qb::EngineMode::HQ, false},
                          {"Quillbend Classic, formant on", qb::EngineMode::Classic, true},
                          {"Quillbend Studio, formant on", qb::EngineMode::Studio, true},
                          {"Quillbend HQ, formant on", qb::EngineMode::HQ, true},
                          {"Quillbend HQ on KissFFT", qb::EngineMode::HQ, false, true},
                          {"Quillbend HQ, formant on, on KissFFT", qb::EngineMode::HQ, true, true}};
    for (const Mode& m : modes) {
        if (!g_options.only.empty() && std::string(m.name).find(g_options.only) == std::string::npos) continue;
        // The plans are made here, once: the replays only reset the engines.
        std::optional<qb::test::UseKissFft> kiss;
        if (m.kiss) kiss.emplace();
        add(m.name, [&](int d) { return std::make_unique<QuillbendEngine>(m.mode, kDrops[d], m.formant); });
    }
    return rows;
}

std::vector<Row>& rows() {
    static std::vector<Row> r = make_rows();
    return r;
}

void run_once(Row& row, int d) {
    Engine& engine = *row.engines[d];
    auto* st = dynamic_cast<SoundTouchEngine*>(&engine);
    const Material& m = material();
    std::vector<float> left(kBlock), right(kBlock);
    engine.reset();
    for (std::size_t b = 0; b < row.fastest[d].size(); ++b) {
        const std::size_t start = b * kBlock;
        std::copy_n(m[0].begin() + static_cast<std::ptrdiff_t>(start), kBlock, left.begin());
        std::copy_n(m[1].begin() + static_cast<std::ptrdiff_t>(start), kBlock, right.begin());
        if (st != nullptr) st->load(left.data(), right.data(), kBlock);
        const auto t0 = std::chrono::steady_clock::now();
        engine.process(left.data(), right.data(), kBlock);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(left.data());
        double& slot = row.fastest[d][b];
        slot = std::min(slot, std::chrono::duration<double>(t1 - t0).count());
    }
}

void BM_Compare(benchmark::State& state) {
    // The host processes with flush-to-zero on.
    const qb::fw::FlushToZeroScope ftz;
    for (auto _ : state) {
        for (Row& row : rows()) {
            for (int d = 0; d < 2; ++d) run_once(row, d);
        }
    }
}

double cpu_percent(const std::vector<double>& fastest) {
    double total = 0.0;
    for (double t : fastest) total += t;
    return 100.0 * total / (static_cast<double>(fastest.size() * kBlock) / kRate);
}

double worst_block_percent(const std::vector<double>& fastest) {
    return 100.0 * *std::max_element(fastest.begin(), fastest.end()) / (static_cast<double>(kBlock) / kRate);
}

void print_table() {
    const Row& ref = rows().front();
    const double ref_cpu[2] = {cpu_percent(ref.fastest[0]), cpu_percent(ref.fastest[1])};
    std::printf("\n%.0f s stereo guitar phrase, %.0f Hz, %zu-sample blocks, fastest of %d replays per block\n\n",
                static_cast<double>(g_options.seconds), static_cast<double>(kRate), kBlock, g_options.replays);
    std::printf(
        "| engine | CPU %% of one core (-2 / -12 st) | x SoundTouch (-2 / -12) | worst 64-sample block, "
        "%% of budget (-2 / -12) | latency (samples, -2 / -12) |\n");
    std::printf("|---|---|---|---|---|\n");
    for (const Row& r : rows()) {
        const double cpu[2] = {cpu_percent(r.fastest[0]), cpu_percent(r.fastest[1])};
        std::printf("| %s | %.2f / %.2f | %.2f / %.2f | %.1f / %.1f | %u / %u |\n", r.name.c_str(), cpu[0], cpu[1],
                    cpu[0] / ref_cpu[0], cpu[1] / ref_cpu[1], worst_block_percent(r.fastest[0]),
                    worst_block_percent(r.fastest[1]), r.engines[0]->latency(), r.engines[1]->latency());
    }
}

// Takes this program's own options out of argv before the benchmark library
// sees them.
void parse_options(int& argc, char** argv) {
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strncmp(a, "--replays=", 10) == 0) {
            g_options.replays = std::max(1, std::atoi(a + 10));
        } else if (std::strncmp(a, "--seconds=", 10) == 0) {
            g_options.seconds = std::max(1.0f, static_cast<float>(std::atof(a + 10)));
        } else if (std::strncmp(a, "--only=", 7) == 0) {
            g_options.only = a + 7;
        } else if (std::strncmp(a, "--cpu=", 6) == 0) {
            g_options.cpu = std::atoi(a + 6);
        } else {
            argv[out++] = argv[i];
        }
    }
    argc = out;
}

void pin_thread() {
    const int cpu = g_options.cpu >= 0 ? g_options.cpu : sched_getcpu();
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0) std::fprintf(stderr, "could not pin to processor %d\n", cpu);
}

}  // namespace

int main(int argc, char** argv) {
    parse_options(argc, argv);
    pin_thread();
    benchmark::RegisterBenchmark("BM_Compare", BM_Compare)->Iterations(g_options.replays)->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    rows();  // material and engines are made before anything is timed
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_table();
    return 0;
}
