#pragma once
// The built plug-in loaded through clap_entry as a host loads it, and its
// parameters as a command line names and sets them: by id and the plug-in's
// own texts ("mode=HQ", "mix=50%", "drop=-3 (Db)") or, raw, by a number on
// the host's scale. The command-line tools share it.
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/test_host.h"
#include "platform/clap/clap.h"

namespace qb::tools {

struct Setting {
    std::string id;
    std::string value;
    bool raw = false;
};

// An option of a tool's own that takes one whole number within a range.
struct CountOption {
    std::string_view name;  // "--block"
    const char* what;       // "a frame count", for the message when it is refused
    unsigned long min;
    unsigned long max;
    unsigned long* value;
};

// An option of a tool's own that takes one text.
struct TextOption {
    std::string_view name;  // "--update-listed"
    std::string* value;
};

// What every tool's command line holds: its files, the settings of --param
// (texts) and --raw (numbers), the plug-in of --plugin, and --help.
struct CommandLine {
    std::vector<std::string> files;
    std::vector<Setting> settings;
    std::string plugin;
    bool help = false;
};

// Reads the arguments into the command line and the tool's own count and
// text options; false, with the reason printed, for anything it does not take.
bool parse_command_line(int argc, char** argv, std::span<const CountOption> counts, CommandLine& line,
                        std::span<const TextOption> texts = {});

// The library, a host and one instance. The tool is the host's main and
// audio thread at once, so the plug-in runs its main-thread work right where
// it posts it.
struct LoadedPlugin {
    explicit LoadedPlugin(const std::string& path);
    bool usable() const { return params != nullptr; }
    const clap_plugin_t* plugin() const { return instance->get(); }

    qb::testhost::PluginLibrary library;
    qb::testhost::FakeHost host;
    std::unique_ptr<qb::testhost::PluginInstance> instance;
    const clap_plugin_params_t* params = nullptr;
};

// Empty, with the reason printed, when the library does not load or makes no
// plug-in with parameters.
std::unique_ptr<LoadedPlugin> load_plugin(const std::string& path);

// Every parameter with its id, accepted texts and default, one per line, and
// how numbers are read.
void print_parameters(const LoadedPlugin& p);

// Sends the settings as host events, then prints every parameter they
// touched with the text the plug-in now shows for it. False, with the reason
// printed, for a setting that names no parameter or a value it does not take.
bool apply_settings(const LoadedPlugin& p, const std::vector<Setting>& settings);

// Whether the file can be written, asked before any work; the reason is
// printed when not.
bool output_writable(const std::string& path);

}  // namespace qb::tools
