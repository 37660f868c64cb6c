// quillbend-render: runs a WAV file through the built plug-in, loaded through
// clap_entry exactly as a host loads it, so the plug-in can be heard without
// a DAW. The output is latency-compensated (as a host would) and written as
// 32-bit float WAV at the input's rate and channel count.
//
//   quillbend-render IN.wav OUT.wav [--param id=value ...] [--block N] [--plugin PATH]
//
// A value is read with the plug-in's own text parser ("mode=HQ", "mix=50%",
// "drop=-3 (Db)", "low_cut=120 Hz"), or else as a number on the host's scale.
#include <sndfile.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/clap_param_id.h"
#include "host/test_host.h"
#include "platform/clap/clap.h"

#ifndef QB_PLUGIN_PATH
#define QB_PLUGIN_PATH "Quillbend.clap"
#endif

namespace {

struct Options {
    std::string input;
    std::string output;
    std::string plugin = QB_PLUGIN_PATH;
    std::vector<std::pair<std::string, std::string>> params;
    std::uint32_t block = 512;
};

void usage() {
    std::fprintf(stderr,
                 "usage: quillbend-render IN.wav OUT.wav [--param id=value ...] [--block N] [--plugin PATH]\n"
                 "  ids: drop mode engaged mix formant input fine low_cut\n"
                 "  values as the plug-in shows them: mode=HQ drop=\"-3 (Db)\" mix=50%% fine=+7 low_cut=120\n");
}

bool parse_args(int argc, char** argv, Options& opt) {
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if ((a == "--param" || a == "--block" || a == "--plugin") && i + 1 >= argc) {
            std::fprintf(stderr, "%s needs a value\n", argv[i]);
            return false;
        }
        if (a == "--param") {
            const std::string kv = argv[++i];
            const auto eq = kv.find('=');
            if (eq == std::string::npos || eq == 0) {
                std::fprintf(stderr, "--param wants id=value, got '%s'\n", kv.c_str());
                return false;
            }
            opt.params.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
        } else if (a == "--block") {
            char* end = nullptr;
            errno = 0;
            const unsigned long n = std::strtoul(argv[++i], &end, 10);
            if (errno != 0 || end == argv[i] || *end != '\0' || n == 0 || n > 65536) {
                std::fprintf(stderr, "--block wants a frame count from 1 to 65536\n");
                return false;
            }
            opt.block = static_cast<std::uint32_t>(n);
        } else if (a == "--plugin") {
            opt.plugin = argv[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return false;
        } else {
            positional.emplace_back(a);
        }
    }
    if (positional.size() != 2) return false;
    opt.input = positional[0];
    opt.output = positional[1];
    return true;
}

double thread_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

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
    in.interleaved.resize(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    const sf_count_t got = sf_readf_float(file, in.interleaved.data(), info.frames);
    sf_close(file);
    in.frames = got > 0 ? static_cast<std::size_t>(got) : 0;
    if (in.channels != 1 && in.channels != 2) {
        std::fprintf(stderr, "%s has %d channels; the plug-in takes mono or stereo\n", path.c_str(), in.channels);
        return false;
    }
    return true;
}

bool write_output(const std::string& path, const Input& in, const std::vector<float>& samples) {
    SF_INFO info{};
    info.samplerate = in.rate;
    info.channels = in.channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    const auto frames = static_cast<sf_count_t>(in.frames);
    const bool ok = sf_writef_float(file, samples.data(), frames) == frames;
    if (!ok) std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), sf_strerror(file));
    sf_close(file);
    return ok;
}

// The parameter changes as host events at time 0. A value is read with the
// plug-in's own text parser first, then as a number on the host's scale.
bool param_events(const clap_plugin_t* plugin, const clap_plugin_params_t& params, const Options& opt,
                  qb::testhost::InputEvents& events) {
    for (const auto& [id, text] : opt.params) {
        const std::uint32_t cid = qb::clap_param_id(id);
        double value = 0.0;
        double probe = 0.0;
        if (!params.get_value(plugin, cid, &probe)) {
            std::fprintf(stderr, "no parameter '%s'\n", id.c_str());
            return false;
        }
        if (!params.text_to_value(plugin, cid, text.c_str(), &value)) {
            char* end = nullptr;
            value = std::strtod(text.c_str(), &end);
            if (end == text.c_str() || *end != '\0') {
                std::fprintf(stderr, "cannot set %s to '%s'\n", id.c_str(), text.c_str());
                return false;
            }
        }
        events.param_value(0, cid, value);
    }
    return true;
}

int run(const Options& opt) {
    Input in;
    if (!read_input(opt.input, in)) return 1;

    qb::testhost::PluginLibrary library(opt.plugin);
    if (!library.loaded()) {
        std::fprintf(stderr, "cannot load %s: %s\n", opt.plugin.c_str(), library.error().c_str());
        return 1;
    }
    // This program is the host's main and audio thread at once, so the
    // plug-in runs its main-thread work right where it posts it.
    qb::testhost::FakeHost host;
    qb::testhost::PluginInstance plugin(library, host);
    if (!plugin) {
        std::fprintf(stderr, "the plug-in could not be created\n");
        return 1;
    }
    const auto* params = plugin.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    const auto* configs = plugin.ext<clap_plugin_audio_ports_config_t>(CLAP_EXT_AUDIO_PORTS_CONFIG);
    const auto* latency_ext = plugin.ext<clap_plugin_latency_t>(CLAP_EXT_LATENCY);
    if (!params || !configs || !latency_ext) {
        std::fprintf(stderr, "the plug-in lacks an extension this tool needs\n");
        return 1;
    }
    const auto channels = static_cast<std::uint32_t>(in.channels);
    if (!configs->select(plugin.get(), channels == 1 ? 1 : 0)) {
        std::fprintf(stderr, "the plug-in refused the %s configuration\n", channels == 1 ? "mono" : "stereo");
        return 1;
    }
    // Parameters go in before activation, so the engines start in the chosen
    // mode and the reported latency is that mode's.
    qb::testhost::InputEvents events;
    qb::testhost::OutputEvents sent;
    if (!param_events(plugin.get(), *params, opt, events)) return 1;
    params->flush(plugin.get(), events.clap(), sent.clap());
    if (!plugin.activate(static_cast<double>(in.rate), 1, opt.block)) {
        std::fprintf(stderr, "the plug-in refused to activate at %d Hz\n", in.rate);
        return 1;
    }
    const std::uint32_t latency = latency_ext->get(plugin.get());
    plugin->start_processing(plugin.get());

    // Run latency frames past the end, so the compensated output is as long
    // as the input.
    const std::size_t total = in.frames + latency;
    qb::testhost::AudioBlock block(channels, opt.block);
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
            status = 1;
            break;
        }
        for (std::uint32_t c = 0; c < channels; ++c)
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t f = pos + i;
                if (f >= latency && f - latency < in.frames) result[(f - latency) * channels + c] = block.output(c)[i];
            }
        sent.clear();
        plugin.pump();
    }
    plugin->stop_processing(plugin.get());
    plugin->deactivate(plugin.get());

    const double seconds = static_cast<double>(in.frames) / static_cast<double>(in.rate);
    std::printf("latency: %u samples (%.2f ms)\n", latency,
                1000.0 * static_cast<double>(latency) / static_cast<double>(in.rate));
    std::printf("process CPU time: %.6f s per second of audio\n", seconds > 0.0 ? cpu / seconds : 0.0);
    if (status == 0 && !write_output(opt.output, in, result)) status = 1;
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!parse_args(argc, argv, opt)) {
        usage();
        return 2;
    }
    return run(opt);
}
