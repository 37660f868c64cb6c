// The built plug-in on a machine that lacks one of the system libraries its
// editor loads at run time, hidden from the loader in a process of its own:
// the host is told the editor cannot open, the log says why in one line, and
// the process goes on.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/offline_update_check.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

#include <X11/Xlib.h>  // last: its macros

namespace qb::testhost {
namespace {

std::vector<std::string> lines_of(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(GuiLibraries, AMissingLibraryMakesTheEditorUnavailableWithOneLogLine) {
    testsupport::keep_update_check_offline();
    QB_REQUIRE_PREREQ(!testsupport::Xvfb::display().empty(), "Xvfb is not available");
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 720, 424, 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);

    struct Case {
        const char* hidden;
        const char* answers;
    };
    // Desktop OpenGL comes from libOpenGL.so.0 where libGL.so.1 is missing:
    // windows without a screen still open then. libGLX.so.0 is what
    // libGL.so.1 is made from.
    const Case cases[] = {
        {"", "api=1 create=1 window=1 offscreen=1"},
        {"libX11.so.6", "api=0 create=0 window=0 offscreen=1"},
        {"libepoxy.so.0", "api=0 create=0 window=0 offscreen=0"},
        {"libGL.so.1", "api=0 create=0 window=0 offscreen=1"},
        {"libGLX.so.0", "api=0 create=0 window=0 offscreen=1"},
        {"libEGL.so.1", "api=1 create=1 window=1 offscreen=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hidden);
        test::TempDir dir;
        const std::string hidden(c.hidden);
        // An empty file where the loader looks first is a library that does
        // not load.
        if (!hidden.empty()) std::ofstream(dir.path() / hidden).flush();
        const std::string log = (dir.path() / "log.txt").string();
        std::string out;
        const int status =
            testsupport::run_tool(QB_EDITOR_PROBE_PATH, {QB_PLUGIN_PATH, std::to_string(parent)}, out,
                                  "env LD_LIBRARY_PATH='" + dir.path().string() + "' QUILLBEND_LOG='" + log +
                                      "' EGL_PLATFORM=surfaceless LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true ");
        EXPECT_EQ(status, 0) << out;
        EXPECT_NE(out.find(c.answers), std::string::npos) << out;
        std::vector<std::string> warnings;
        for (const std::string& line : lines_of(log))
            if (line.find("[WARN]") != std::string::npos || line.find("[ERROR]") != std::string::npos)
                warnings.push_back(line);
        if (hidden.empty()) {
            EXPECT_TRUE(warnings.empty()) << testing::PrintToString(warnings);
        } else {
            EXPECT_EQ(warnings.size(), 1u) << testing::PrintToString(warnings);
            for (const std::string& line : warnings) EXPECT_NE(line.find(hidden), std::string::npos) << line;
        }
    }
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
}

}  // namespace
}  // namespace qb::testhost
