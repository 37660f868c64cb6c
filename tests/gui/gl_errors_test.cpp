// A window whose OpenGL drawing raises errors: the first is logged with what
// the frame was doing, a frame that failed is followed by a whole one, and a
// lost context or drawing that keeps failing stops the window's drawing, and
// tells the window's client once that its input has gone with it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/framework/logger.h"
#include "platform/gl/opengl.h"
#include "platform/window/egl_offscreen.h"
#include "support/offscreen.h"
#include "support/temp_dir.h"

using namespace qb;
using Drawn = window::FrameRunner::Drawn;

namespace {

// Draws a square each frame, from a picture that changes only when the test
// says; on the frames the test names, it also makes an OpenGL call that
// fails.
struct FailingClient final : window::WindowClient {
    window::Picture picture{1, 1, gui::Rect::from_corners(0, 0, 10, 10)};
    int frames = 0;
    int fail_from = 0, fail_to = -1;  // frame numbers, counted from 0
    int inputs_lost = 0;
    void build(gui::Context&) override {}
    void input_lost() override { ++inputs_lost; }
    std::optional<window::Picture> watch(gui::Context&) override { return picture; }
    void frame(gui::Context& c) override {
        c.layer_painter().rect_filled(gui::Rect::from_corners(10, 10, 50, 50), 0, gui::Colour::rgb(200, 30, 30));
        if (frames >= fail_from && frames <= fail_to) glBindTexture(0x1234, 0);
        ++frames;
    }
};

// The log's lines from its making to the first call of lines().
class LogFile {
  public:
    LogFile() : path_((dir_.path() / "log.txt").string()) {
        ::setenv(fw::LOG_FILE_ENV, path_.c_str(), 1);
        fw::install_logger();
    }
    ~LogFile() { close(); }
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;
    std::vector<std::string> lines() {
        close();
        std::vector<std::string> out;
        std::ifstream in(path_);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

  private:
    void close() {
        if (open_) fw::uninstall_logger();
        open_ = false;
        ::unsetenv(fw::LOG_FILE_ENV);
    }
    test::TempDir dir_;
    std::string path_;
    bool open_ = true;
};

std::uint32_t lost_context() { return GL_CONTEXT_LOST; }

TEST(GlErrors, AFailedFrameIsDrawnAgainAndALostOrFailingContextStopsDrawing) {
    testsupport::use_surfaceless_egl();
    struct Tick {
        bool change;  // the picture changes before it, and input comes
        Drawn drawn;
        bool failed;
    };
    struct Case {
        const char* what;
        int fail_from, fail_to;
        bool lose_context;  // after the first frame
        std::vector<Tick> ticks;
        std::vector<std::string> logged;
        bool stops;
    };
    const Case cases[] = {
        {"one frame fails",
         1,
         1,
         false,
         {{false, Drawn::Whole, false},
          {true, Drawn::Whole, true},
          {false, Drawn::Whole, false},
          {false, Drawn::Nothing, false},
          {true, Drawn::Whole, false}},
         {"OpenGL error 0x0500 (invalid enum) while drawing a whole frame"},
         false},
        {"every frame fails",
         1,
         1000,
         false,
         {{false, Drawn::Whole, false},
          {true, Drawn::Whole, true},
          {false, Drawn::Whole, true},
          {false, Drawn::Whole, true},
          {true, Drawn::Nothing, false},
          {true, Drawn::Nothing, false}},
         {"OpenGL error 0x0500 (invalid enum) while drawing a whole frame", "drawing keeps failing"},
         true},
        {"the context is lost",
         0,
         -1,
         true,
         {{false, Drawn::Whole, false}, {true, Drawn::Whole, true}, {true, Drawn::Nothing, false}},
         {"OpenGL error 0x0507 (context lost) while drawing a whole frame", "context is lost"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogFile log;
        auto* client = new FailingClient;
        client->fail_from = c.fail_from;
        client->fail_to = c.fail_to;
        auto win = window::OffscreenWindow::open(100, 100, std::unique_ptr<FailingClient>(client));
        ASSERT_TRUE(win);
        double t = 0.0;
        for (std::size_t i = 0; i < c.ticks.size(); ++i) {
            SCOPED_TRACE(i);
            std::vector<fw::InputEvent> input;
            if (c.ticks[i].change) {
                ++client->picture.version;
                input.push_back(fw::InputEvent::moved(5.0f, 5.0f + static_cast<float>(i)));
            }
            win->frame(input, t += 0.015);
            EXPECT_EQ(win->last_drawn(), c.ticks[i].drawn);
            EXPECT_EQ(win->last_failed(), c.ticks[i].failed);
            if (i == 0 && c.lose_context) win->runner().gl_errors().set_source(lost_context);
        }
        EXPECT_EQ(client->inputs_lost, c.stops ? 1 : 0);
        win.reset();
        const std::vector<std::string> lines = log.lines();
        ASSERT_EQ(lines.size(), c.logged.size()) << testing::PrintToString(lines);
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_NE(lines[i].find(c.logged[i]), std::string::npos) << lines[i];
    }
}

}  // namespace
