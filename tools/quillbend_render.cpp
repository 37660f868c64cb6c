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
#include <cctype>
#include <cerrno>
#include <cmath>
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

#include "host/clap_param_id.h"
#include "host/test_host.h"
#include "platform/clap/clap.h"

#ifndef QB_PLUGIN_PATH
#define QB_PLUGIN_PATH "Quillbend.clap"
#endif

namespace {

// Exit statuses: a file or the plug-in failed, or the command line asked for
// something the tool or the plug-in does not take.
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// The ids a user writes on the command line. Everything else the usage shows
// (names, texts, ranges, defaults) is asked of the loaded plug-in, so it
// cannot drift from what the plug-in accepts.
constexpr std::array<std::string_view, 8> PARAM_IDS = {"drop", "mode",  "engaged", "mix",
                                                       "formant", "input", "fine", "low_cut"};

// Inputs shorter than this finish before a progress line would be any use.
constexpr double PROGRESS_MIN_SECONDS = 10.0;

struct Setting {
    std::string id;
    std::string value;
    bool raw = false;
};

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

bool parse_setting(std::string_view option, const char* arg, bool raw, Options& opt) {
    const std::string kv = arg;
    const auto eq = kv.find('=');
    if (eq == std::string::npos || eq == 0) {
        std::fprintf(stderr, "%.*s wants id=value, got '%s'\n", static_cast<int>(option.size()), option.data(), arg);
        return false;
    }
    opt.settings.push_back(Setting{kv.substr(0, eq), kv.substr(eq + 1), raw});
    return true;
}

bool parse_args(int argc, char** argv, Options& opt) {
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            opt.help = true;
            continue;
        }
        const bool takes_value = a == "--param" || a == "--raw" || a == "--block" || a == "--plugin";
        if (takes_value && i + 1 >= argc) {
            std::fprintf(stderr, "%s needs a value\n", argv[i]);
            return false;
        }
        if (a == "--param" || a == "--raw") {
            if (!parse_setting(a, argv[++i], a == "--raw", opt)) return false;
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
    if (opt.help) return true;
    if (positional.size() != 2) {
        std::fprintf(stderr, "give one input and one output file\n");
        return false;
    }
    opt.input = positional[0];
    opt.output = positional[1];
    return true;
}

// ---- The plug-in as a host sees it -------------------------------------------

// The library, a host and one instance. This program is the host's main and
// audio thread at once, so the plug-in runs its main-thread work right where
// it posts it.
struct LoadedPlugin {
    explicit LoadedPlugin(const std::string& path) : library(path) {
        if (library.loaded()) instance = std::make_unique<qb::testhost::PluginInstance>(library, host);
        if (instance && *instance) params = instance->ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    }
    bool usable() const { return params != nullptr; }
    const clap_plugin_t* plugin() const { return instance->get(); }

    qb::testhost::PluginLibrary library;
    qb::testhost::FakeHost host;
    std::unique_ptr<qb::testhost::PluginInstance> instance;
    const clap_plugin_params_t* params = nullptr;
};

std::unique_ptr<LoadedPlugin> load_plugin(const std::string& path) {
    auto loaded = std::make_unique<LoadedPlugin>(path);
    if (!loaded->library.loaded()) {
        std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), loaded->library.error().c_str());
        return nullptr;
    }
    if (!loaded->usable()) {
        std::fprintf(stderr, "%s made no plug-in with parameters\n", path.c_str());
        return nullptr;
    }
    return loaded;
}

// One parameter as the plug-in describes it, under the id a user types.
struct ParamView {
    std::string id;
    clap_param_info_t info{};
};

std::vector<ParamView> list_params(const LoadedPlugin& p) {
    std::vector<ParamView> views;
    const std::uint32_t count = p.params->count(p.plugin());
    for (std::uint32_t i = 0; i < count; ++i) {
        ParamView v;
        if (!p.params->get_info(p.plugin(), i, &v.info)) continue;
        for (std::string_view id : PARAM_IDS)
            if (qb::clap_param_id(id) == v.info.id) v.id = id;
        if (v.id.empty()) v.id = std::string("#").append(std::to_string(v.info.id));
        views.push_back(v);
    }
    return views;
}

const ParamView* find_param(const std::vector<ParamView>& views, std::string_view id) {
    for (const ParamView& v : views)
        if (v.id == id) return &v;
    return nullptr;
}

std::string shown_text(const LoadedPlugin& p, clap_id id, double value) {
    char text[256] = {};
    if (!p.params->value_to_text(p.plugin(), id, value, text, sizeof text)) return "?";
    return text;
}

bool stepped(const ParamView& v) { return (v.info.flags & CLAP_PARAM_IS_STEPPED) != 0; }

// The texts shown for a stepped parameter's steps, first to last.
std::vector<std::string> step_texts(const LoadedPlugin& p, const ParamView& v) {
    std::vector<std::string> texts;
    for (double s = std::ceil(v.info.min_value); s <= v.info.max_value && texts.size() < 256; s += 1.0)
        texts.push_back(shown_text(p, v.info.id, s));
    return texts;
}

// A switch reads every text but "on" and "true" as off, which is right for a
// host's text box but would let "engaged=yes" render bypassed without a word.
bool is_switch(const LoadedPlugin& p, const ParamView& v) {
    return stepped(v) && step_texts(p, v) == std::vector<std::string>{"Off", "On"};
}

std::string lower_trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool switch_text(std::string_view text) {
    const std::string t = lower_trimmed(text);
    return t == "on" || t == "off" || t == "true" || t == "false";
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// What --param takes for a parameter, as the usage and the error messages say it.
std::string accepted_texts(const LoadedPlugin& p, const ParamView& v) {
    if (is_switch(p, v)) return "\"On\" or \"Off\" (any case; \"true\" and \"false\" too)";
    if (stepped(v)) {
        std::string list = "one of";
        for (const std::string& t : step_texts(p, v)) list.append(" ").append(quoted(t));
        return list;
    }
    return quoted(shown_text(p, v.info.id, v.info.min_value)) + " to " +
           quoted(shown_text(p, v.info.id, v.info.max_value));
}

std::string param_list(const std::vector<ParamView>& views) {
    std::string ids;
    for (const ParamView& v : views) ids += (ids.empty() ? "" : " ") + v.id;
    return ids;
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
        "\n"
        "Parameters (id, accepted texts, default):\n",
        QB_PLUGIN_PATH);
    for (const ParamView& v : list_params(p)) {
        std::printf("  %-8s %s; default %s\n", v.id.c_str(), accepted_texts(p, v).c_str(),
                    quoted(shown_text(p, v.info.id, v.info.default_value)).c_str());
    }
    std::printf(
        "\n"
        "Numbers may leave out their unit (mix=50 is 50%%, fine=-7 is -7 ct, low_cut=120 is 120 Hz);\n"
        "numbers beyond a range are held at its end.\n"
        "\n"
        "Example: quillbend-render in.wav out.wav --param drop=\"-2 (D)\" --param mode=Studio --param mix=100%%\n");
}

// A --raw value: a number within the host's range, whole for a stepped parameter.
std::optional<double> raw_value(const ParamView& v, const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end == text.c_str() || *end != '\0' || !std::isfinite(value)) {
        std::fprintf(stderr, "%s: \"%s\" is not a number\n", v.id.c_str(), text.c_str());
        return std::nullopt;
    }
    if (value < v.info.min_value || value > v.info.max_value || (stepped(v) && value != std::floor(value))) {
        std::fprintf(stderr, "%s: %s is not a raw value it takes; raw values run %s%g to %g\n", v.id.c_str(),
                     text.c_str(), stepped(v) ? "in whole steps from " : "from ", v.info.min_value,
                     v.info.max_value);
        return std::nullopt;
    }
    return value;
}

// The host value for a setting, or nothing (with the reason printed) when it
// names no parameter or a value the parameter does not take.
std::optional<double> setting_value(const LoadedPlugin& p, const std::vector<ParamView>& views, const Setting& s) {
    const ParamView* v = find_param(views, s.id);
    if (!v) {
        std::fprintf(stderr, "no parameter '%s'; the parameters are: %s\n", s.id.c_str(), param_list(views).c_str());
        return std::nullopt;
    }
    if (s.raw) return raw_value(*v, s.value);
    double value = 0.0;
    const bool read = p.params->text_to_value(p.plugin(), v->info.id, s.value.c_str(), &value);
    if (!read || (is_switch(p, *v) && !switch_text(s.value))) {
        std::fprintf(stderr, "%s: \"%s\" is not a value it takes; it takes %s\n", v->id.c_str(), s.value.c_str(),
                     accepted_texts(p, *v).c_str());
        return std::nullopt;
    }
    return value;
}

// Sends the settings as host events, then prints every parameter they
// touched with the text the plug-in now shows for it.
bool apply_settings(const LoadedPlugin& p, const std::vector<Setting>& settings) {
    const std::vector<ParamView> views = list_params(p);
    qb::testhost::InputEvents events;
    std::vector<const ParamView*> touched;
    bool ok = true;
    for (const Setting& s : settings) {
        const std::optional<double> value = setting_value(p, views, s);
        if (!value) {
            ok = false;
            continue;
        }
        const ParamView* v = find_param(views, s.id);
        events.param_value(0, v->info.id, *value);
        if (std::find(touched.begin(), touched.end(), v) == touched.end()) touched.push_back(v);
    }
    if (!ok) return false;
    qb::testhost::OutputEvents sent;
    p.params->flush(p.plugin(), events.clap(), sent.clap());
    for (const ParamView* v : touched) {
        double now = 0.0;
        if (p.params->get_value(p.plugin(), v->info.id, &now))
            std::printf("%s = %s\n", v->id.c_str(), shown_text(p, v->info.id, now).c_str());
    }
    return true;
}

// ---- Files --------------------------------------------------------------------

// Whether OUT can be written, asked before any work so that a typo in the
// folder does not cost a whole render.
bool output_writable(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path out(path);
    const char* why = nullptr;
    if (fs::is_directory(out, ec)) {
        why = "it is a folder";
    } else if (fs::exists(out, ec)) {
        if (access(out.c_str(), W_OK) != 0) why = std::strerror(errno);
    } else {
        const fs::path folder = out.has_parent_path() ? out.parent_path() : fs::path(".");
        if (!fs::is_directory(folder, ec))
            why = "no such folder";
        else if (access(folder.c_str(), W_OK | X_OK) != 0)
            why = std::strerror(errno);
    }
    if (why) std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), why);
    return why == nullptr;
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

SNDFILE* open_output(const std::string& path, const Input& in) {
    SF_INFO info{};
    info.samplerate = in.rate;
    info.channels = in.channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
    return file;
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
    SNDFILE* out_file = open_output(opt.output, in);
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
    if (status == 0) {
        const auto frames = static_cast<sf_count_t>(in.frames);
        if (sf_writef_float(out_file, result.data(), frames) != frames) {
            std::fprintf(stderr, "cannot write %s: %s\n", opt.output.c_str(), sf_strerror(out_file));
            status = EXIT_FAILED;
        }
    }
    // A half-written file would pass for a render.
    if (sf_close(out_file) != 0 && status == 0) status = EXIT_FAILED;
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
