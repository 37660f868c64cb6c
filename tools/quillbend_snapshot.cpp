// quillbend-snapshot: opens the built plug-in's editor in a window without a
// screen, loading the plug-in through clap_entry as a host does, and writes
// one frame as a PNG, so anyone can look at the editor without a DAW or an X
// display.
//
//   quillbend-snapshot OUT.png [--param id=text ...] [--raw id=value ...] [--frames N]
//                              [--update-listed VERSION] [--plugin PATH]
//   quillbend-snapshot --help
#include <stb_image_write.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "base/product.h"
#include "host/offscreen_editor.h"
#include "platform/settings/settings_dir.h"
#include "plugin_settings.h"
#include "update_check/update_cache.h"
#include "update_check/version_triple.h"

#ifndef QB_PLUGIN_PATH
#define QB_PLUGIN_PATH "Quillbend.clap"
#endif

namespace {

constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;
// The editor's frame period: the frames are run as a host's timer runs them.
constexpr double FRAME_SECONDS = 0.015;
// How long the picture waits for the update check, which here answers from
// its cache and ends within milliseconds; a busy machine can stretch that to
// seconds, and the wait ends as soon as the check does.
constexpr auto CHECK_BOUND = std::chrono::seconds(30);

struct Options {
    std::string output;
    std::string plugin = QB_PLUGIN_PATH;
    std::vector<qb::tools::Setting> settings;
    unsigned frames = 3;
    std::string update_listed;
    bool help = false;
};

void print_synopsis(std::FILE* to) {
    std::fprintf(to,
                 "usage: quillbend-snapshot OUT.png [--param id=text ...] [--raw id=value ...] [--frames N]\n"
                 "                          [--update-listed VERSION] [--plugin PATH]\n"
                 "       quillbend-snapshot --help\n");
}

bool parse_args(int argc, char** argv, Options& opt) {
    unsigned long frames = opt.frames;
    const qb::tools::CountOption counts[] = {{"--frames", "a count", 1, 10000, &frames}};
    const qb::tools::TextOption texts[] = {{"--update-listed", &opt.update_listed}};
    qb::tools::CommandLine line;
    line.plugin = opt.plugin;
    if (!qb::tools::parse_command_line(argc, argv, counts, line, texts)) return false;
    opt.frames = static_cast<unsigned>(frames);
    opt.settings = std::move(line.settings);
    opt.plugin = std::move(line.plugin);
    opt.help = line.help;
    if (opt.help) return true;
    if (line.files.size() != 1) {
        std::fprintf(stderr, "give one output file\n");
        return false;
    }
    opt.output = line.files[0];
    if (!opt.update_listed.empty() && !qb::is_newer_than_ours(opt.update_listed)) {
        std::fprintf(stderr, "--update-listed wants a version newer than %.*s, such as 1.1.0\n",
                     static_cast<int>(qb::VERSION.size()), qb::VERSION.data());
        return false;
    }
    return true;
}

void print_help(const qb::tools::LoadedPlugin& p) {
    print_synopsis(stdout);
    std::printf(
        "\n"
        "Opens the plug-in's editor offscreen (OpenGL through Mesa's surfaceless EGL, no X display\n"
        "needed), runs N frames 15 ms apart and writes the last one to OUT.png.\n"
        "\n"
        "  --param id=text   set a parameter before the editor opens, written as the plug-in shows it\n"
        "  --raw id=value    set a parameter to a number on the host's scale\n"
        "  --frames N        frames to run before the picture is taken, 1 to 10000 (default 3; the\n"
        "                    first frame already shows every text in its own size)\n"
        "  --update-listed V show the editor as it is once the maker lists the newer version V: the\n"
        "                    update check answers from a private settings folder whose fresh cache\n"
        "                    names V, without the network, and the picture waits for it\n"
        "  --plugin PATH     the plug-in to load (default %s)\n"
        "  --help            this text\n"
        "\n",
        QB_PLUGIN_PATH);
    qb::tools::print_parameters(p);
    std::printf("\nExample: quillbend-snapshot editor.png --param mode=Live --param drop=OCT\n");
    std::printf("         quillbend-snapshot update.png --update-listed 1.1.0\n");
}

// A private settings folder whose update cache, written now, lists a version
// at the maker's address, so the editor's update check finds it there and
// asks nobody; removed with the object.
class ListedUpdate {
  public:
    ListedUpdate() = default;
    ListedUpdate(const ListedUpdate&) = delete;
    ListedUpdate& operator=(const ListedUpdate&) = delete;
    ~ListedUpdate() {
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }

    // Before the plug-in loads. False, with the reason printed, when the
    // folder or the cache cannot be made.
    bool prepare(const std::string& version) {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillbend-snapshot-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::fprintf(stderr, "cannot make a settings folder for --update-listed\n");
            return false;
        }
        folder_ = pattern;
        setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
        const auto settings = qb::settings_dir();
        const qb::UpdateCache cache{static_cast<std::uint64_t>(std::time(nullptr)),
                                    qb::UpdateInfo{version, std::string(qb::MAKER_URL)}};
        if (!settings || !qb::write_update_cache(*settings / qb::UPDATE_CACHE_FILE, cache)) {
            std::fprintf(stderr, "cannot write the update cache for --update-listed\n");
            return false;
        }
        return true;
    }

  private:
    std::filesystem::path folder_;
};

std::set<std::string> thread_ids() {
    std::set<std::string> ids;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error))
        ids.insert(task.path().filename().string());
    return ids;
}

// The first frame starts the update check on a thread of its own; its result
// shows from the frame after it ends.
void wait_for_threads_started_since(const std::set<std::string>& before) {
    const auto deadline = std::chrono::steady_clock::now() + CHECK_BOUND;
    for (;;) {
        bool new_ones = false;
        for (const std::string& id : thread_ids()) new_ones = new_ones || !before.contains(id);
        if (!new_ones || std::chrono::steady_clock::now() > deadline) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int run(const Options& opt) {
    if (!qb::tools::output_writable(opt.output)) return EXIT_FAILED;
    ListedUpdate listed;
    if (!opt.update_listed.empty() && !listed.prepare(opt.update_listed)) return EXIT_FAILED;
    const auto loaded = qb::tools::load_plugin(opt.plugin);
    if (!loaded) return EXIT_FAILED;
    if (!qb::tools::apply_settings(*loaded, opt.settings)) return EXIT_USAGE;
    const clap_plugin_t* plugin = loaded->plugin();
    const auto* editor =
        static_cast<const qb_plugin_offscreen_editor_t*>(plugin->get_extension(plugin, QB_EXT_OFFSCREEN_EDITOR));
    if (!editor) {
        std::fprintf(stderr, "%s has no offscreen editor (a build without the editor?)\n", opt.plugin.c_str());
        return EXIT_FAILED;
    }
    std::uint32_t width = 0, height = 0;
    if (!editor->open(plugin, &width, &height)) {
        std::fprintf(stderr, "the editor could not open offscreen (no OpenGL 3.2 core through EGL?)\n");
        return EXIT_FAILED;
    }
    const std::set<std::string> before = thread_ids();
    for (unsigned i = 0; i < opt.frames; ++i) {
        editor->frame(plugin, nullptr, 0, i * FRAME_SECONDS);
        if (i == 0 && !opt.update_listed.empty()) wait_for_threads_started_since(before);
    }
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    const bool read = editor->read_rgba(plugin, rgba.data(), static_cast<std::uint32_t>(rgba.size()));
    editor->close(plugin);
    if (!read) {
        std::fprintf(stderr, "the editor's frame could not be read\n");
        return EXIT_FAILED;
    }
    if (!stbi_write_png(opt.output.c_str(), static_cast<int>(width), static_cast<int>(height), 4, rgba.data(),
                        static_cast<int>(width * 4))) {
        std::fprintf(stderr, "cannot write %s\n", opt.output.c_str());
        std::remove(opt.output.c_str());
        return EXIT_FAILED;
    }
    std::printf("wrote %s (%ux%u, frame %u)\n", opt.output.c_str(), width, height, opt.frames);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Mesa's surfaceless platform: no display server is asked for.
    setenv("EGL_PLATFORM", "surfaceless", 0);
    Options opt;
    if (!parse_args(argc, argv, opt)) {
        print_synopsis(stderr);
        std::fprintf(stderr, "quillbend-snapshot --help lists the options and every parameter's texts\n");
        return EXIT_USAGE;
    }
    if (opt.help) {
        const auto loaded = qb::tools::load_plugin(opt.plugin);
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
