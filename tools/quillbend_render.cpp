// quillbend-render: runs a WAV file through the built plug-in, loaded through
// clap_entry exactly as a host loads it, so the plug-in can be heard without
// a DAW. The output is latency-compensated (as a host would) and written as
// 32-bit float WAV at the input's rate and channel count.
//
//   quillbend-render IN.wav OUT.wav [--param id=text ...] [--raw id=value ...] [--block N] [--plugin PATH]
//   quillbend-render --help
//
// A --param value is read by the plug-in's own text parser ("mode=HQ",
// "mix=50%", "drop=-3 (Db)", "low_cut=120 Hz"); a text it refuses stops the
// tool, since rendering with some other value would mislead the listener.
// --raw takes a number on the host's scale instead, for what a DAW's
// automation lane would send.
#include <sndfile.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "host/test_host.h"
#include "platform/clap/clap.h"
#include "plugin_settings.h"

#ifndef QB_PLUGIN_PATH
#define QB_PLUGIN_PATH "Quillbend.clap"
#endif

namespace {

using qb::tools::apply_settings;
using qb::tools::load_plugin;
using qb::tools::LoadedPlugin;
using qb::tools::output_writable;
using qb::tools::Setting;

// Exit statuses: a file or the plug-in failed, or the command line asked for
// something the tool or the plug-in does not take.
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// Inputs shorter than this finish before a progress line would be any use.
constexpr double PROGRESS_MIN_SECONDS = 10.0;

struct Options {
    std::string input;
    std::string output;
    std::string plugin = QB_PLUGIN_PATH;
    std::vector<Setting> settings;
    std::uint32_t block = 512;
    bool help = false;
};

void print_synopsis(std::FILE* to) {
    std::fprintf(to,
                 "usage: quillbend-render IN.wav OUT.wav [--param id=text ...] [--raw id=value ...]\n"
                 "                        [--block N] [--plugin PATH]\n"
                 "       quillbend-render --help\n");
}

bool parse_args(int argc, char** argv, Options& opt) {
    unsigned long block = opt.block;
    const qb::tools::CountOption counts[] = {{"--block", "a frame count", 1, 65536, &block}};
    qb::tools::CommandLine line;
    line.plugin = opt.plugin;
    if (!qb::tools::parse_command_line(argc, argv, counts, line)) return false;
    opt.block = static_cast<std::uint32_t>(block);
    opt.settings = std::move(line.settings);
    opt.plugin = std::move(line.plugin);
    opt.help = line.help;
    if (opt.help) return true;
    if (line.files.size() != 2) {
        std::fprintf(stderr, "give one input and one output file\n");
        return false;
    }
    opt.input = line.files[0];
    opt.output = line.files[1];
    return true;
}

void print_help(const LoadedPlugin& p) {
    print_synopsis(stdout);
    std::printf(
        "\n"
        "Runs IN.wav (mono or stereo) through the plug-in and writes OUT.wav, latency-compensated,\n"
        "as 32-bit float at the input's rate.\n"
        "\n"
        "  --param id=text   set a parameter before rendering, written as the plug-in shows it\n"
        "  --raw id=value    set a parameter to a number on the host's scale: a choice's or switch's\n"
        "                    index (0 for its first text), or 0 to 1 for the others\n"
        "  --block N         frames per process call, 1 to 65536 (default 512)\n"
        "  --plugin PATH     the plug-in to load (default %s)\n"
        "  --help            this text\n"
        "\n",
        QB_PLUGIN_PATH);
    qb::tools::print_parameters(p);
    std::printf(
        "\n"
        "Example: quillbend-render in.wav out.wav --param drop=\"-2 (D)\" --param mode=Studio --param mix=100%%\n");
}

// ---- Files --------------------------------------------------------------------

struct Input {
    int rate = 0;
    int channels = 0;
    std::size_t frames = 0;
    std::vector<float> interleaved;
};

bool read_input(const std::string& path, Input& in) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        std::fprintf(stderr, "cannot read %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    in.rate = info.samplerate;
    in.channels = info.channels;
    if (in.channels != 1 && in.channels != 2) {
        sf_close(file);
        std::fprintf(stderr, "%s has %d channels; the plug-in takes mono or stereo\n", path.c_str(), in.channels);
        return false;
    }
    in.interleaved.resize(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    const sf_count_t got = sf_readf_float(file, in.interleaved.data(), info.frames);
    sf_close(file);
    in.frames = got > 0 ? static_cast<std::size_t>(got) : 0;
    return true;
}

std::FILE* open_output(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    return file;
}

// What goes before the samples: the RIFF and WAVE tags, a format chunk of
// 18 bytes for IEEE float (its extension size, 0, included: readers warn
// about a float format chunk without one) and a fact chunk with the frames
// per channel. None when the samples would not fit a 32-bit chunk size.
std::optional<std::vector<std::uint8_t>> float_wav_header(std::uint32_t rate, std::uint16_t channels,
                                                          std::size_t frames) {
    constexpr std::uint32_t HEADER_BYTES = 58;
    constexpr std::uint16_t IEEE_FLOAT = 3;
    constexpr std::uint16_t SAMPLE_BYTES = 4;
    const std::uint64_t data_bytes = std::uint64_t{frames} * channels * SAMPLE_BYTES;
    if (data_bytes > 0xFFFFFFFFu - HEADER_BYTES) return std::nullopt;
    std::vector<std::uint8_t> h;
    h.reserve(HEADER_BYTES);
    auto tag = [&](const char(&t)[5]) { h.insert(h.end(), t, t + 4); };
    auto u16 = [&](std::uint16_t v) {
        for (int i = 0; i < 2; ++i) h.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u32 = [&](std::uint64_t v) {
        for (int i = 0; i < 4; ++i) h.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    tag("RIFF");
    u32(HEADER_BYTES - 8 + data_bytes);
    tag("WAVE");
    tag("fmt ");
    u32(18);
    u16(IEEE_FLOAT);
    u16(channels);
    u32(rate);
    u32(std::uint64_t{rate} * channels * SAMPLE_BYTES);
    u16(static_cast<std::uint16_t>(channels * SAMPLE_BYTES));
    u16(8 * SAMPLE_BYTES);
    u16(0);
    tag("fact");
    u32(4);
    u32(frames);
    tag("data");
    u32(data_bytes);
    return h;
}

// The samples follow the header as they lie in memory, which is the file's
// little-endian order on the machines the tool is built for.
static_assert(std::endian::native == std::endian::little);

bool write_float_wav(std::FILE* file, const std::string& path, const Input& in, const std::vector<float>& interleaved) {
    const auto header =
        float_wav_header(static_cast<std::uint32_t>(in.rate), static_cast<std::uint16_t>(in.channels), in.frames);
    if (!header) {
        std::fprintf(stderr, "cannot write %s: too long for a WAV file\n", path.c_str());
        return false;
    }
    if (std::fwrite(header->data(), 1, header->size(), file) != header->size() ||
        std::fwrite(interleaved.data(), sizeof(float), interleaved.size(), file) != interleaved.size()) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

// ---- Rendering ----------------------------------------------------------------

double thread_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A percentage on one terminal line, rewritten as it grows.
class Progress {
  public:
    Progress(std::size_t total, bool shown) : total_(total), shown_(shown) {}
    void update(std::size_t done) {
        if (!shown_ || total_ == 0) return;
        const int percent = static_cast<int>(100 * std::min(done, total_) / total_);
        if (percent == last_) return;
        last_ = percent;
        std::fprintf(stderr, "\rrendering %3d%%", percent);
        std::fflush(stderr);
    }
    ~Progress() {
        if (shown_ && last_ >= 0) std::fprintf(stderr, "\n");
    }

  private:
    std::size_t total_;
    bool shown_;
    int last_ = -1;
};

int run(const Options& opt) {
    if (!output_writable(opt.output)) return EXIT_FAILED;
    Input in;
    if (!read_input(opt.input, in)) return EXIT_FAILED;

    const std::unique_ptr<LoadedPlugin> loaded = load_plugin(opt.plugin);
    if (!loaded) return EXIT_FAILED;
    const LoadedPlugin& p = *loaded;
    qb::testhost::PluginInstance& plugin = *p.instance;
    const auto* configs = plugin.ext<clap_plugin_audio_ports_config_t>(CLAP_EXT_AUDIO_PORTS_CONFIG);
    const auto* latency_ext = plugin.ext<clap_plugin_latency_t>(CLAP_EXT_LATENCY);
    if (!configs || !latency_ext) {
        std::fprintf(stderr, "the plug-in lacks an extension this tool needs\n");
        return EXIT_FAILED;
    }
    const auto channels = static_cast<std::uint32_t>(in.channels);
    if (!configs->select(plugin.get(), channels == 1 ? 1 : 0)) {
        std::fprintf(stderr, "the plug-in refused the %s configuration\n", channels == 1 ? "mono" : "stereo");
        return EXIT_FAILED;
    }
    // Parameters go in before activation, so the engines start in the chosen
    // mode and the reported latency is that mode's.
    if (!apply_settings(p, opt.settings)) return EXIT_USAGE;
    if (!plugin.activate(static_cast<double>(in.rate), 1, opt.block)) {
        std::fprintf(stderr, "the plug-in refused to activate at %d Hz\n", in.rate);
        return EXIT_FAILED;
    }
    const std::uint32_t latency = latency_ext->get(plugin.get());
    std::FILE* out_file = open_output(opt.output);
    if (!out_file) return EXIT_FAILED;
    plugin->start_processing(plugin.get());

    // Run latency frames past the end, so the compensated output is as long
    // as the input.
    const std::size_t total = in.frames + latency;
    const double seconds = static_cast<double>(in.frames) / static_cast<double>(in.rate);
    Progress progress(total, isatty(STDERR_FILENO) == 1 && seconds >= PROGRESS_MIN_SECONDS);
    qb::testhost::AudioBlock block(channels, opt.block);
    qb::testhost::OutputEvents sent;
    std::vector<float> result(in.frames * channels, 0.0f);
    double cpu = 0.0;
    int status = 0;
    for (std::size_t pos = 0; pos < total; pos += opt.block) {
        const std::size_t n = std::min<std::size_t>(opt.block, total - pos);
        for (std::uint32_t c = 0; c < channels; ++c)
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t f = pos + i;
                block.input(c)[i] = f < in.frames ? in.interleaved[f * channels + c] : 0.0f;
            }
        clap_process_t proc = *block.process(nullptr, &sent);
        proc.steady_time = static_cast<std::int64_t>(pos);
        proc.frames_count = static_cast<std::uint32_t>(n);
        const double t0 = thread_cpu_seconds();
        const clap_process_status s = plugin->process(plugin.get(), &proc);
        cpu += thread_cpu_seconds() - t0;
        if (s == CLAP_PROCESS_ERROR) {
            std::fprintf(stderr, "the plug-in reported a processing error at frame %zu\n", pos);
            status = EXIT_FAILED;
            break;
        }
        for (std::uint32_t c = 0; c < channels; ++c)
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t f = pos + i;
                if (f >= latency && f - latency < in.frames) result[(f - latency) * channels + c] = block.output(c)[i];
            }
        sent.clear();
        plugin.pump();
        progress.update(pos + n);
    }
    plugin->stop_processing(plugin.get());
    plugin->deactivate(plugin.get());

    std::printf("latency: %u samples (%.2f ms)\n", latency,
                1000.0 * static_cast<double>(latency) / static_cast<double>(in.rate));
    std::printf("process CPU time: %.6f s per second of audio\n", seconds > 0.0 ? cpu / seconds : 0.0);
    if (status == 0 && !write_float_wav(out_file, opt.output, in, result)) status = EXIT_FAILED;
    // A half-written file would pass for a render.
    if (std::fclose(out_file) != 0 && status == 0) {
        std::fprintf(stderr, "cannot write %s: %s\n", opt.output.c_str(), std::strerror(errno));
        status = EXIT_FAILED;
    }
    if (status != 0) std::remove(opt.output.c_str());
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!parse_args(argc, argv, opt)) {
        print_synopsis(stderr);
        std::fprintf(stderr, "quillbend-render --help lists the options and every parameter's texts\n");
        return EXIT_USAGE;
    }
    if (opt.help) {
        const std::unique_ptr<LoadedPlugin> loaded = load_plugin(opt.plugin);
        if (!loaded) {
            print_synopsis(stdout);
            std::fprintf(stderr, "the parameters cannot be listed without the plug-in\n");
            return EXIT_FAILED;
        }
        print_help(*loaded);
        return 0;
    }
    return run(opt);
}
