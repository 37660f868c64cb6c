/*
 * Turns the command-line side of the tools into calls on a loaded plug-in's params extension.
 * parse_command_line splits arguments into files, --param/--raw settings and a tool's own count
 * and text options. LoadedPlugin ties the library, host and instance together, and load_plugin
 * reports which of them failed. Every other step builds a fresh ParamView list from the plug-in
 * through list_params. Values, usage texts and error messages all come from the plug-in's
 * value_to_text and text_to_value calls, so they match what it accepts.
 */
#include "plugin_settings.h"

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
#include <system_error>

#include "host/clap_param_id.h"

namespace qb::tools {
namespace {

// The ids a user writes on the command line. Everything else the usage shows
// (names, texts, ranges, defaults) is asked of the loaded plug-in, so it
// cannot drift from what the plug-in accepts.
constexpr std::array<std::string_view, 8> PARAM_IDS = {"drop",    "mode",  "engaged", "mix",
                                                       "formant", "input", "fine",    "low_cut"};

// One parameter as the plug-in describes it, under the id a user types.
struct ParamView {
    // The name a user types: a PARAM_IDS entry, or "#" and the numeric id when none matches.
    std::string id;
    clap_param_info_t info{};
};

// Walks the plug-in's parameter indexes in its own order and skips any index whose get_info fails.
// A parameter whose id matches no PARAM_IDS entry is still listed; for example, id 42 becomes
// "#42".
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

// Linear search by typed id. The pointer lives only as long as the vector it came from.
const ParamView* find_param(const std::vector<ParamView>& views, std::string_view id) {
    for (const ParamView& v : views)
        if (v.id == id) return &v;
    return nullptr;
}

// The buffer is zeroed and its size passed in, so the plug-in's text stays bounded. "?" stands in
// whenever the plug-in will not render the value.
std::string shown_text(const LoadedPlugin& p, clap_id id, double value) {
    char text[256] = {};
    if (!p.params->value_to_text(p.plugin(), id, value, text, sizeof text)) return "?";
    return text;
}

bool stepped(const ParamView& v) { return (v.info.flags & CLAP_PARAM_IS_STEPPED) != 0; }

// The texts shown for a stepped parameter's steps, first to last.
std::vector<std::string> step_texts(const LoadedPlugin& p, const ParamView& v) {
    // Steps run one apart from the rounded-up minimum, so a range of 0 to 2 gives the texts for 0,
    // 1 and 2. The list stops at 256 entries.
    std::vector<std::string> texts;
    for (double s = std::ceil(v.info.min_value); s <= v.info.max_value && texts.size() < 256; s += 1.0)
        texts.push_back(shown_text(p, v.info.id, s));
    return texts;
}

// A switch reads every text but "on" and "true" as off, which is right for a
// host's text box but would let "engaged=yes" render bypassed without a word.
bool is_switch(const LoadedPlugin& p, const ParamView& v) {
    // Only an exact two-step list "Off", "On" counts as a switch; any other texts or casing make
    // it an ordinary stepped parameter.
    return stepped(v) && step_texts(p, v) == std::vector<std::string>{"Off", "On"};
}

// Only spaces are trimmed, not tabs, so " ON " becomes "on".
std::string lower_trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Restricts a switch to the four spellings named in accepted_texts, whatever else the plug-in's
// parser would take.
bool switch_text(std::string_view text) {
    const std::string t = lower_trimmed(text);
    return t == "on" || t == "off" || t == "true" || t == "false";
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// What --param takes for a parameter, as the usage and the error messages say it.
std::string accepted_texts(const LoadedPlugin& p, const ParamView& v) {
    // This text must stay in step with switch_text.
    if (is_switch(p, v)) return "\"On\" or \"Off\" (any case; \"true\" and \"false\" too)";
    if (stepped(v)) {
        std::string list = "one of";
        for (const std::string& t : step_texts(p, v)) list.append(" ").append(quoted(t));
        return list;
    }
    // A continuous parameter is described by the plug-in's own texts for its two ends.
    return quoted(shown_text(p, v.info.id, v.info.min_value)) + " to " +
           quoted(shown_text(p, v.info.id, v.info.max_value));
}

std::string param_list(const std::vector<ParamView>& views) {
    std::string ids;
    for (const ParamView& v : views) ids += (ids.empty() ? "" : " ") + v.id;
    return ids;
}

// A --raw value: a number within the host's range, whole for a stepped parameter.
std::optional<double> raw_value(const ParamView& v, const std::string& text) {
    // The conversion must use up the whole text. "0.5x", "" and "inf" are refused, and so is "nan"
    // through isfinite.
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end == text.c_str() || *end != '\0' || !std::isfinite(value)) {
        std::fprintf(stderr, "%s: \"%s\" is not a number\n", v.id.c_str(), text.c_str());
        return std::nullopt;
    }
    // For a stepped range of 0 to 2, "1.5" fails the floor test and "3" fails the range test.
    if (value < v.info.min_value || value > v.info.max_value || (stepped(v) && value != std::floor(value))) {
        std::fprintf(stderr, "%s: %s is not a raw value it takes; raw values run %s%g to %g\n", v.id.c_str(),
                     text.c_str(), stepped(v) ? "in whole steps from " : "from ", v.info.min_value, v.info.max_value);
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
    // A raw value skips the plug-in's text parser entirely.
    if (s.raw) return raw_value(*v, s.value);
    double value = 0.0;
    const bool read = p.params->text_to_value(p.plugin(), v->info.id, s.value.c_str(), &value);
    // Both the parser's refusal and a switch given some other word end up in the same message.
    if (!read || (is_switch(p, *v) && !switch_text(s.value))) {
        std::fprintf(stderr, "%s: \"%s\" is not a value it takes; it takes %s\n", v->id.c_str(), s.value.c_str(),
                     accepted_texts(p, *v).c_str());
        return std::nullopt;
    }
    return value;
}

}  // namespace

namespace {

// Reads "id=value" after an option; false, with the reason printed, otherwise.
bool parse_setting(std::string_view option, const char* arg, bool raw, std::vector<Setting>& settings) {
    // The text is split at the first '='. "mix=a=b" gives the value "a=b", and "=5" is refused
    // because the id is empty.
    const std::string kv = arg;
    const auto eq = kv.find('=');
    if (eq == std::string::npos || eq == 0) {
        std::fprintf(stderr, "%.*s wants id=value, got '%s'\n", static_cast<int>(option.size()), option.data(), arg);
        return false;
    }
    settings.push_back(Setting{kv.substr(0, eq), kv.substr(eq + 1), raw});
    return true;
}

bool parse_count(const CountOption& option, const char* text) {
    char* end = nullptr;
    // errno is cleared first because strtoul only sets it on overflow. The range check then
    // refuses, for example, "0" for a minimum of 1.
    errno = 0;
    const unsigned long n = std::strtoul(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || n < option.min || n > option.max) {
        std::fprintf(stderr, "%.*s wants %s from %lu to %lu\n", static_cast<int>(option.name.size()),
                     option.name.data(), option.what, option.min, option.max);
        return false;
    }
    *option.value = n;
    return true;
}

}  // namespace

// Parsing goes through every argument in order and stops at the first one refused. --help only
// sets a flag, so later arguments are still checked.
bool parse_command_line(int argc, char** argv, std::span<const CountOption> counts, CommandLine& line,
                        std::span<const TextOption> texts) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            line.help = true;
            continue;
        }
        const CountOption* count = nullptr;
        // If two count options share a name, the last one wins.
        for (const CountOption& c : counts)
            if (a == c.name) count = &c;
        const TextOption* text = nullptr;
        for (const TextOption& t : texts)
            if (a == t.name) text = &t;
        const bool takes_value = a == "--param" || a == "--raw" || a == "--plugin" || count || text;
        // Checking this before any option reads argv[++i] means a trailing "--raw" is reported
        // instead of running past argc.
        if (takes_value && i + 1 >= argc) {
            std::fprintf(stderr, "%s needs a value\n", argv[i]);
            return false;
        }
        if (a == "--param" || a == "--raw") {
            if (!parse_setting(a, argv[++i], a == "--raw", line.settings)) return false;
        } else if (count) {
            if (!parse_count(*count, argv[++i])) return false;
        } else if (text) {
            *text->value = argv[++i];
        } else if (a == "--plugin") {
            line.plugin = argv[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return false;
        } else {
            line.files.emplace_back(a);
        }
    }
    return true;
}

// Each member is made only if the one before it succeeded. params stays null when the library
// fails to load, the instance is unusable or the extension is missing, and usable() reports that.
LoadedPlugin::LoadedPlugin(const std::string& path) : library(path) {
    if (library.loaded()) instance = std::make_unique<qb::testhost::PluginInstance>(library, host);
    if (instance && *instance) params = instance->ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
}

std::unique_ptr<LoadedPlugin> load_plugin(const std::string& path) {
    auto loaded = std::make_unique<LoadedPlugin>(path);
    // Load failure is checked first, so the library's own error text is printed before the weaker
    // "no parameters" message.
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

void print_parameters(const LoadedPlugin& p) {
    std::printf("Parameters (id, accepted texts, default):\n");
    for (const ParamView& v : list_params(p)) {
        // Ids are padded to eight columns, which fits every PARAM_IDS entry.
        std::printf("  %-8s %s; default %s\n", v.id.c_str(), accepted_texts(p, v).c_str(),
                    quoted(shown_text(p, v.info.id, v.info.default_value)).c_str());
    }
    std::printf(
        "\n"
        "Numbers may leave out their unit (mix=50 is 50%%, fine=-7 is -7 ct, low_cut=120 is 120 Hz);\n"
        "numbers beyond a range are held at its end.\n");
}

// Every setting is checked before anything is sent, so one bad setting leaves all parameters
// untouched.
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
        // This cannot be null, because setting_value has already found the same id.
        const ParamView* v = find_param(views, s.id);
        // The same id given twice queues two events in command-line order, but its line is printed
        // only once.
        events.param_value(0, v->info.id, *value);
        if (std::find(touched.begin(), touched.end(), v) == touched.end()) touched.push_back(v);
    }
    if (!ok) return false;
    qb::testhost::OutputEvents sent;
    // flush runs the queued events outside audio processing. The plug-in's output events are
    // collected in sent and then dropped.
    p.params->flush(p.plugin(), events.clap(), sent.clap());
    for (const ParamView* v : touched) {
        double now = 0.0;
        // Values are read back after the flush, so the printed text is what the plug-in now holds
        // rather than what was asked for.
        if (p.params->get_value(p.plugin(), v->info.id, &now))
            std::printf("%s = %s\n", v->id.c_str(), shown_text(p, v->info.id, now).c_str());
    }
    return true;
}

// Asked before any work so that a typo in the folder does not cost the work.
bool output_writable(const std::string& path) {
    namespace fs = std::filesystem;
    // The error_code overloads keep filesystem checks from throwing; when a check fails it reads
    // as false.
    std::error_code ec;
    const fs::path out(path);
    const char* why = nullptr;
    if (fs::is_directory(out, ec)) {
        why = "it is a folder";
    } else if (fs::exists(out, ec)) {
        if (access(out.c_str(), W_OK) != 0) why = std::strerror(errno);
    } else {
        // For a bare name such as "out.wav", the current folder is checked. Creating a file there
        // needs write and search rights on that folder.
        const fs::path folder = out.has_parent_path() ? out.parent_path() : fs::path(".");
        if (!fs::is_directory(folder, ec))
            why = "no such folder";
        else if (access(folder.c_str(), W_OK | X_OK) != 0)
            why = std::strerror(errno);
    }
    // why holds either a fixed phrase or strerror of the access call's errno.
    if (why) std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), why);
    return why == nullptr;
}

}  // namespace qb::tools
