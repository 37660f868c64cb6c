// A host in a process of its own that opens the built plug-in's editor the
// way a host does, so that a test can run it on a machine made to lack a
// library. It prints what the plug-in answered on one line:
//   api=<0|1> create=<0|1> window=<0|1> offscreen=<0|1>
// Arguments: the plug-in's path and the X11 window to embed the editor in.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/offscreen_editor.h"
#include "host/test_host.h"
#include "support/xvfb.h"

using namespace qb;
using namespace qb::testhost;

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    PluginLibrary library(argv[1]);
    if (!library.loaded()) return 3;
    FakeHost host;
    PluginInstance p(library, host);
    if (!p) return 4;
    const auto* gui = p.ext<clap_plugin_gui_t>(CLAP_EXT_GUI);
    if (!gui) return 5;

    const bool api = gui->is_api_supported(p.get(), CLAP_WINDOW_API_X11, false);
    const bool created = gui->create(p.get(), CLAP_WINDOW_API_X11, false);
    bool window = false;
    if (created) {
        clap_window_t parent{};
        parent.api = CLAP_WINDOW_API_X11;
        parent.x11 = std::stoul(argv[2]);
        testsupport::keep_software_driver_loaded();
        window = gui->set_parent(p.get(), &parent);
        // Frames drawn: the renderer's libraries are in use, not only loaded.
        for (int i = 0; window && i < 3; ++i) p.tick();
        gui->destroy(p.get());
    }

    bool offscreen = false;
    const auto* off = p.ext<qb_plugin_offscreen_editor_t>(QB_EXT_OFFSCREEN_EDITOR);
    std::uint32_t width = 0, height = 0;
    if (off && off->open(p.get(), &width, &height)) {
        std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4);
        offscreen = off->frame(p.get(), nullptr, 0, 0.0) &&
                    off->read_rgba(p.get(), pixels.data(), static_cast<std::uint32_t>(pixels.size()));
        off->close(p.get());
    }
    std::printf("api=%d create=%d window=%d offscreen=%d\n", api, created, window, offscreen);
    return 0;
}
