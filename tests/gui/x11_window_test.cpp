// The X11 window shell under a private Xvfb: embedding, frames only from the
// host's timer, failures that leave nothing behind, and a host window that
// disappears underneath.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/gl/opengl.h"
#include "platform/window/egl_offscreen.h"
#include "platform/window/url_opener.h"
#include "platform/window/x11_window.h"
#include "support/fake_url_handler.h"
#include "support/offscreen.h"
#include "support/xvfb.h"

#include "support/x11_capture.h"  // last: Xlib's macros

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <poll.h>

#include <chrono>
#include <functional>

using namespace qb;
using testsupport::Rgba;

namespace {

struct FakeLoop final : fw::HostEventLoop {
    std::vector<std::uint32_t> timers;
    std::vector<std::uint32_t> periods;
    std::vector<int> fds;
    bool accept_timers = true;
    std::uint32_t next = 7;

    std::optional<std::uint32_t> register_timer(std::uint32_t period_ms) override {
        if (!accept_timers) return std::nullopt;
        timers.push_back(next);
        periods.push_back(period_ms);
        return next++;
    }
    void unregister_timer(std::uint32_t id) override { std::erase(timers, id); }
    bool register_fd(int fd) override {
        fds.push_back(fd);
        return true;
    }
    void unregister_fd(int fd) override { std::erase(fds, fd); }
};

// Draws the same picture every frame: fills, a disc, a line and text.
struct Picture final : window::WindowClient {
    int* builds;
    int* frames;
    Picture(int* b, int* f) : builds(b), frames(f) {}
    void build(gui::Context&) override { ++*builds; }
    void frame(gui::Context& c) override {
        ++*frames;
        const gui::Painter p = c.layer_painter();
        p.rect_filled(gui::Rect{{0, 0}, c.screen_size()}, 0, gui::Colour::rgb(11, 10, 16));
        p.rect_filled(gui::Rect::from_corners(40, 40, 300, 200), 12, gui::Colour::rgb(26, 25, 32));
        p.circle_filled(gui::Vec2{500, 200}, 60, gui::Colour::rgb(232, 23, 58));
        p.line_segment(gui::Vec2{20, 400}, gui::Vec2{700, 300}, gui::Stroke{3, gui::Colour::rgb(25, 211, 240)});
        gui::LayoutJob job;
        job.append("QUILLBEND 1.0.2", 0, gui::TextFormat{gui::PROPORTIONAL_FAMILY, 20, 1, gui::WHITE});
        p.galley(gui::Vec2{60, 80}, c.layout(job));
    }
};

// One clickable control in the middle of the window, counting its clicks.
struct Button final : window::WindowClient {
    int clicks = 0;
    int double_clicks = 0;
    int frames = 0;
    bool focused = false;
    bool held = false;
    void build(gui::Context&) override {}
    void frame(gui::Context& c) override {
        const gui::Response r =
            c.interact(gui::Rect::from_corners(300, 150, 400, 250), gui::make_id("button"), gui::Sense::Click);
        ++frames;
        clicks += r.clicked;
        double_clicks += r.double_clicked;
        focused = r.has_focus;
        held = r.is_pointer_button_down_on;
    }
};

class X11Window : public ::testing::Test {
  protected:
    void SetUp() override {
        QB_REQUIRE_PREREQ(!testsupport::Xvfb::display().empty(), "Xvfb is not available");
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        parent = make_parent();
    }
    void TearDown() override {
        if (display) XCloseDisplay(display);
    }

    Window make_parent() {
        const Window w = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 720, 424, 0, 0, 0);
        XMapWindow(display, w);
        XSync(display, False);
        return w;
    }

    std::vector<Window> children(Window w) { return testsupport::child_windows(display, w); }
    std::vector<std::uint8_t> capture(Window w) { return testsupport::capture_window(display, w, 720, 424); }

    std::unique_ptr<window::X11Window> open(std::shared_ptr<FakeLoop> loop, Window in) {
        return window::X11Window::open(in, 720, 424, std::make_unique<Picture>(&builds, &frames), loop);
    }

    Display* display = nullptr;
    Window parent = 0;
    int builds = 0;
    int frames = 0;
};

TEST_F(X11Window, EmbedsAsAChildAndDrawsOnlyOnTheHostsTimer) {
    auto loop = std::make_shared<FakeLoop>();
    auto win = open(loop, parent);
    ASSERT_TRUE(win);
    // Opening runs no frame and no build step: those wait for the timer.
    EXPECT_EQ(builds, 0);
    EXPECT_EQ(frames, 0);
    ASSERT_EQ(loop->timers.size(), 1u);
    EXPECT_EQ(loop->periods[0], 15u);
    EXPECT_EQ(loop->fds.size(), 1u);
    const auto kids = children(parent);
    ASSERT_EQ(kids.size(), 1u);
    XWindowAttributes a{};
    XGetWindowAttributes(display, kids[0], &a);
    EXPECT_EQ(a.map_state, IsViewable);
    EXPECT_EQ(a.width, 720);
    EXPECT_EQ(a.height, 424);
    // Before the first frame the window shows the panel's colour.
    const auto blank = capture(kids[0]);
    EXPECT_EQ(testsupport::pixel_at(blank, 720, 360, 212), (Rgba{11, 10, 16, 255}));

    win->on_timer(loop->timers[0] + 1);
    EXPECT_EQ(frames, 0);
    win->on_timer(loop->timers[0]);
    win->on_fd(loop->fds[0]);
    win->on_timer(loop->timers[0]);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(frames, 2);

    win.reset();
    EXPECT_TRUE(loop->timers.empty());
    EXPECT_TRUE(loop->fds.empty());
    EXPECT_TRUE(children(parent).empty());
}

// A link clicked in a frame: the toolkit records the request and the window
// hands it to the desktop's handler once the frame is drawn.
struct LinkOnFirstFrame final : window::WindowClient {
    std::string url;
    bool asked = false;
    explicit LinkOnFirstFrame(std::string u) : url(std::move(u)) {}
    void build(gui::Context&) override {}
    void frame(gui::Context& c) override {
        if (!std::exchange(asked, true)) c.open_url(url);
    }
};

TEST_F(X11Window, HandsTheLinksAFrameAsksForToTheDesktopsHandler) {
    testsupport::FakeHandler handler;
    auto loop = std::make_shared<FakeLoop>();
    const std::string url = "https://tessaloom.example/download/1.1.0?from=1.0.2&os=linux";
    auto win = window::X11Window::open(parent, 720, 424, std::make_unique<LinkOnFirstFrame>(url), loop);
    ASSERT_TRUE(win);
    win->on_timer(loop->timers[0]);
    EXPECT_EQ(handler.wait_for_args(), "1\n" + url + "\n");
    win->on_timer(loop->timers[0]);
    win.reset();
    window::reap_url_handlers();
}

TEST_F(X11Window, TheScreenShowsTheSameFrameAsTheOffscreenWindow) {
    auto loop = std::make_shared<FakeLoop>();
    auto win = open(loop, parent);
    ASSERT_TRUE(win);
    for (int i = 0; i < 3; ++i) win->on_timer(loop->timers[0]);
    const auto kids = children(parent);
    ASSERT_EQ(kids.size(), 1u);
    const auto screen = capture(kids[0]);

    testsupport::use_surfaceless_egl();
    int b = 0, f = 0;
    auto off = window::OffscreenWindow::open(720, 424, std::make_unique<Picture>(&b, &f));
    ASSERT_TRUE(off);
    for (int i = 0; i < 3; ++i) off->frame({}, i * 0.015);
    const auto offscreen = off->read_rgba();
    testsupport::save_png_if_asked("x11_screen", screen, 720, 424);
    testsupport::save_png_if_asked("x11_offscreen", offscreen, 720, 424);
    int differing = 0;
    for (std::size_t i = 0; i < screen.size(); i += 4) {
        int d = 0;
        for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(screen[i + k] - offscreen[i + k]));
        if (d > 8) ++differing;
    }
    EXPECT_LT(differing, 720 * 424 / 500);
    EXPECT_EQ(testsupport::pixel_at(screen, 720, 500, 200), (Rgba{232, 23, 58, 255}));
}

// A picture with a live region: a red mark that moves along a strip, which
// the client can repaint alone.
struct Strip final : window::WindowClient {
    int mark = 0;
    int wholes = 0, regions = 0;
    window::Picture picture{1, 1, gui::Rect::from_corners(0, 50, 720, 90)};
    void build(gui::Context&) override {}
    std::optional<window::Picture> watch(gui::Context&) override { return picture; }
    void paint(const gui::Painter& p, gui::Vec2 size) const {
        p.rect_filled(gui::Rect{{0, 0}, size}, 0, gui::Colour::rgb(11, 10, 16));
        p.rect_filled(gui::Rect::from_corners(10, 60, 710, 80), 4, gui::Colour::rgb(8, 7, 12));
        const float x = 20.0f + 40.0f * static_cast<float>(mark);
        p.rect_filled(gui::Rect::from_corners(x, 62, x + 20, 78), 0, gui::Colour::rgb(232, 23, 58));
    }
    void frame(gui::Context& c) override {
        ++wholes;
        const gui::Painter p = c.layer_painter();
        paint(p, c.screen_size());
        p.circle_filled(gui::Vec2{360, 250}, 80, gui::Colour::rgb(25, 211, 240));
    }
    void frame_live_region(gui::Context& c, const gui::Painter& p) override {
        ++regions;
        paint(p, c.screen_size());
    }
};

// Ticks in which nothing changed draw nothing and leave the screen as it was;
// a moving mark repaints only its strip; a window uncovered after another
// covered it shows its picture again without a frame being drawn. Where
// frames can only be shown by swapping whole buffers, whose back buffer
// keeps nothing, the mark and the exposure draw whole frames instead.
TEST_F(X11Window, ShowsOnlyWhatChangedAndWhatAnExposureLost) {
    // The pointer away from every window here, so covering and uncovering
    // the editor is no input for it.
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, 1200, 750);
    XSync(display, False);
    for (const bool swapping : {false, true}) {
        SCOPED_TRACE(swapping ? "swapping" : "copying the changed part");
        auto loop = std::make_shared<FakeLoop>();
        auto* strip = new Strip;
        auto win = window::X11Window::open(parent, 720, 424, std::unique_ptr<Strip>(strip), loop);
        ASSERT_TRUE(win);
        if (swapping) win->present_by_swapping();
        const auto kids = children(parent);
        ASSERT_EQ(kids.size(), 1u);
        auto tick = [&] {
            win->on_fd(loop->fds[0]);
            win->on_timer(loop->timers[0]);
            XSync(display, False);
        };
        tick();
        const auto first = capture(kids[0]);
        for (int i = 0; i < 5; ++i) tick();
        EXPECT_EQ(strip->wholes, 1);
        EXPECT_EQ(strip->regions, 0);
        EXPECT_TRUE(capture(kids[0]) == first);
        EXPECT_EQ(testsupport::pixel_at(first, 720, 30, 70), (Rgba{232, 23, 58, 255}));

        strip->mark = 3;
        ++strip->picture.live_version;
        tick();
        EXPECT_EQ(strip->wholes, swapping ? 2 : 1);
        EXPECT_EQ(strip->regions, swapping ? 0 : 1);
        const auto moved = capture(kids[0]);
        EXPECT_EQ(testsupport::pixel_at(moved, 720, 30, 70), (Rgba{8, 7, 12, 255}));
        EXPECT_EQ(testsupport::pixel_at(moved, 720, 150, 70), (Rgba{232, 23, 58, 255}));
        EXPECT_EQ(testsupport::pixel_at(moved, 720, 360, 250), (Rgba{25, 211, 240, 255})) << "outside the strip";

        // Another window over the editor, then gone again.
        const Window cover = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 720, 424, 0, 0, 0xFFFFFF);
        XMapRaised(display, cover);
        XSync(display, False);
        XDestroyWindow(display, cover);
        XSync(display, False);
        tick();
        tick();
        EXPECT_EQ(strip->wholes, swapping ? 3 : 1);
        EXPECT_EQ(strip->regions, swapping ? 0 : 1);
        EXPECT_TRUE(capture(kids[0]) == moved);
    }
}

// One colour over the whole window; a frame the test marks also makes an
// OpenGL call that fails.
struct Fill final : window::WindowClient {
    gui::Colour colour = gui::Colour::rgb(232, 23, 58);
    bool fail = false;
    void build(gui::Context&) override {}
    void frame(gui::Context& c) override {
        c.layer_painter().rect_filled(gui::Rect{{0, 0}, c.screen_size()}, 0, colour);
        if (fail) glBindTexture(0x1234, 0);
    }
};

// A frame whose drawing raised an OpenGL error may hold anything: the screen
// keeps the last good frame until the next one draws without an error.
TEST_F(X11Window, AFrameWhoseDrawingFailedIsNotShown) {
    for (const bool swapping : {false, true}) {
        SCOPED_TRACE(swapping ? "swapping" : "copying the changed part");
        auto loop = std::make_shared<FakeLoop>();
        auto* fill = new Fill;
        auto win = window::X11Window::open(parent, 720, 424, std::unique_ptr<Fill>(fill), loop);
        ASSERT_TRUE(win);
        if (swapping) win->present_by_swapping();
        const auto kids = children(parent);
        ASSERT_EQ(kids.size(), 1u);
        auto shown = [&] {
            win->on_timer(loop->timers[0]);
            XSync(display, False);
            return testsupport::pixel_at(capture(kids[0]), 720, 360, 212);
        };
        EXPECT_EQ(shown(), (Rgba{232, 23, 58, 255}));
        fill->colour = gui::Colour::rgb(25, 211, 240);
        fill->fail = true;
        EXPECT_EQ(shown(), (Rgba{232, 23, 58, 255}));
        fill->fail = false;
        EXPECT_EQ(shown(), (Rgba{25, 211, 240, 255}));
    }
}

TEST_F(X11Window, FailuresLeaveNothingBehindAndALaterOpenWorks) {
    struct Case {
        const char* what;
        bool no_display;
        bool refuse_timer;
        Window in;
    };
    const Case cases[] = {
        {"no display", true, false, parent},
        {"a parent that does not exist", false, false, 0x3fffff0},
        {"a host that runs no timer", false, true, parent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string saved = std::getenv("DISPLAY");
        if (c.no_display) unsetenv("DISPLAY");
        auto loop = std::make_shared<FakeLoop>();
        loop->accept_timers = !c.refuse_timer;
        auto win = open(loop, c.in);
        setenv("DISPLAY", saved.c_str(), 1);
        EXPECT_FALSE(win);
        EXPECT_TRUE(loop->timers.empty());
        EXPECT_TRUE(loop->fds.empty());
        EXPECT_TRUE(children(parent).empty());
    }
    auto loop = std::make_shared<FakeLoop>();
    auto win = open(loop, parent);
    ASSERT_TRUE(win);
    win->on_timer(loop->timers[0]);
    EXPECT_EQ(frames, 1);
}

int g_other_errors = 0;
int count_error(Display*, XErrorEvent*) {
    ++g_other_errors;
    return 0;
}

TEST_F(X11Window, AHostWindowThatVanishesIsSurvivedAndOtherErrorsStayTheHosts) {
    XErrorHandler before = XSetErrorHandler(count_error);
    auto loop = std::make_shared<FakeLoop>();
    auto win = open(loop, parent);
    ASSERT_TRUE(win);
    win->on_timer(loop->timers[0]);

    // An error on the host's own connection still reaches the host's handler.
    XMapWindow(display, 0x3fffff1);
    XSync(display, False);
    EXPECT_EQ(g_other_errors, 1);

    XDestroyWindow(display, parent);
    XSync(display, False);
    for (int i = 0; i < 3; ++i) {
        win->on_fd(loop->fds[0]);
        win->on_timer(loop->timers[0]);
    }
    win.reset();
    EXPECT_TRUE(loop->timers.empty());
    // Ours is gone again: the host's handler is the one in force.
    EXPECT_EQ(XSetErrorHandler(before), count_error);
}

TEST_F(X11Window, TwoWindowsOpenAtOnceCloseInAnyOrder) {
    const Window second_parent = make_parent();
    auto loop_a = std::make_shared<FakeLoop>();
    auto loop_b = std::make_shared<FakeLoop>();
    auto a = open(loop_a, parent);
    auto b = open(loop_b, second_parent);
    ASSERT_TRUE(a && b);
    for (int i = 0; i < 3; ++i) {
        a->on_timer(loop_a->timers[0]);
        b->on_timer(loop_b->timers[0]);
    }
    a.reset();
    b->on_timer(loop_b->timers[0]);
    const auto kids = children(second_parent);
    ASSERT_EQ(kids.size(), 1u);
    EXPECT_EQ(testsupport::pixel_at(capture(kids[0]), 720, 500, 200), (Rgba{232, 23, 58, 255}));
    a = open(loop_a, parent);
    ASSERT_TRUE(a);
    a->on_timer(loop_a->timers[0]);
    b.reset();
    a->on_timer(loop_a->timers[0]);
    EXPECT_EQ(frames, 3 + 1 + 3 + 2);
}

// Real key and button events through the server (XTest), so the server's own
// rules decide which window gets them. The events reach the window's own
// connection, and the focus requests it makes in answer reach the server, at
// whatever pace the machine keeps; so each step waits for the state it
// expects, as the server or the window reports it, not for a fixed time.
class X11Keyboard : public X11Window {
  protected:
    void SetUp() override {
        X11Window::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        int ev = 0, err = 0, major = 0, minor = 0;
        QB_REQUIRE_PREREQ(XTestQueryExtension(display, &ev, &err, &major, &minor), "no XTest");
        XSelectInput(display, parent, KeyPressMask);
        auto client = std::make_unique<Button>();
        button = client.get();
        win = window::X11Window::open(parent, 720, 424, std::move(client), loop);
        ASSERT_TRUE(win);
        XSetInputFocus(display, parent, RevertToParent, CurrentTime);
        pump();
    }
    void TearDown() override {
        win.reset();
        X11Window::TearDown();
    }

    // One round of what a host does: the window reads what has reached its
    // connection and runs a frame.
    void pump() {
        XSync(display, False);
        win->on_fd(loop->fds[0]);
        win->on_timer(loop->timers[0]);
    }
    // Rounds until `done` holds, each waiting a little for the window's
    // connection to have something to read. The bound only ends a test that
    // has already failed: no machine is that slow.
    bool pump_until(const std::function<bool()>& done) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            pump();
            if (done()) return true;
            if (std::chrono::steady_clock::now() > give_up) return false;
            pollfd readable{loop->fds[0], POLLIN, 0};
            poll(&readable, 1, 10);
        }
    }
    void key(KeySym sym) {
        const KeyCode code = XKeysymToKeycode(display, sym);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        pump();
    }
    void click_at(int x, int y) {
        XWarpPointer(display, None, win->xid(), 0, 0, 0, 0, x, y);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        pump();
    }
    // The server hands fake input out while it handles the request, so once
    // the round trip is back, the host's window has whatever came its way.
    int keys_at_parent() {
        XSync(display, False);
        int n = 0;
        XEvent e;
        while (XCheckWindowEvent(display, parent, KeyPressMask, &e)) ++n;
        return n;
    }
    Window focus() {
        Window w = 0;
        int revert = 0;
        XGetInputFocus(display, &w, &revert);
        return w;
    }
    // The editor asks for key events while it holds the focus, and only then.
    bool editor_selects_keys() {
        XWindowAttributes a{};
        XGetWindowAttributes(display, win->xid(), &a);
        return (a.all_event_masks & KeyPressMask) != 0;
    }
    bool editor_has_keyboard() { return focus() == win->xid() && editor_selects_keys(); }
    bool host_has_keyboard() { return focus() == parent && !editor_selects_keys(); }

    std::shared_ptr<FakeLoop> loop = std::make_shared<FakeLoop>();
    std::unique_ptr<window::X11Window> win;
    Button* button = nullptr;
};

TEST_F(X11Keyboard, KeysStayTheHostsUntilTheEditorIsClicked) {
    // The pointer over the editor while the host has the focus: the server
    // would hand the keys to the editor if it asked for them.
    XWarpPointer(display, None, win->xid(), 0, 0, 0, 0, 50, 50);
    keys_at_parent();
    key(XK_Tab);
    key(XK_space);
    EXPECT_EQ(keys_at_parent(), 2);
    EXPECT_FALSE(button->focused);
    EXPECT_EQ(button->clicks, 0);

    click_at(50, 50);  // beside the button
    EXPECT_TRUE(pump_until([&] { return editor_has_keyboard(); }));
    EXPECT_EQ(focus(), win->xid());
    EXPECT_EQ(button->clicks, 0);
    key(XK_Tab);
    EXPECT_TRUE(pump_until([&] { return button->focused; }));
    key(XK_space);
    key(XK_Return);
    EXPECT_TRUE(pump_until([&] { return button->clicks >= 2; }));
    EXPECT_EQ(button->clicks, 2);
    EXPECT_EQ(keys_at_parent(), 0);

    // Escape gives the keyboard back to the host's window.
    key(XK_Escape);
    EXPECT_TRUE(pump_until([&] { return host_has_keyboard() && !button->focused; }));
    EXPECT_EQ(focus(), parent);
    EXPECT_FALSE(button->focused);
    keys_at_parent();
    key(XK_space);
    EXPECT_EQ(keys_at_parent(), 1);
    EXPECT_EQ(button->clicks, 2);
}

TEST_F(X11Keyboard, TheFocusedControlLetsGoWhenTheHostTakesTheFocusBack) {
    click_at(50, 50);
    ASSERT_TRUE(pump_until([&] { return editor_has_keyboard(); }));
    key(XK_Tab);
    ASSERT_TRUE(pump_until([&] { return button->focused; }));
    XSetInputFocus(display, parent, RevertToParent, CurrentTime);
    EXPECT_TRUE(pump_until([&] { return host_has_keyboard() && !button->focused; }));
    EXPECT_FALSE(button->focused);
    click_at(50, 50);
    ASSERT_TRUE(pump_until([&] { return editor_has_keyboard(); }));
    key(XK_space);
    // Escape hands the keyboard back as the editor reads it, so once the host
    // has it the space before it has been handled too.
    key(XK_Escape);
    ASSERT_TRUE(pump_until([&] { return host_has_keyboard(); }));
    EXPECT_EQ(button->clicks, 0) << "the focus does not come back by itself";
}

// Two clicks that the window reads at once, as after a stall of the host,
// are a double click only if the server says they came close together: 400
// ms apart by its clock they are two single clicks, whatever the frames.
TEST_F(X11Keyboard, DoubleClicksAreToldByTheServersTimes) {
    XWarpPointer(display, None, win->xid(), 0, 0, 0, 0, 350, 200);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    // The server holds the next press back this long before it makes it.
    XTestFakeButtonEvent(display, 1, True, 400);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    ASSERT_TRUE(pump_until([&] { return button->clicks >= 2; }));
    EXPECT_EQ(button->double_clicks, 0);
}

// Hidden, the window is unmapped and draws nothing; X drops the grab of a
// button held on it then, so its release never comes, and the press ends
// without a click once the window is shown again.
TEST_F(X11Keyboard, HidingStopsFramesAndLetsGoOfAHeldButtonWithoutAClick) {
    XWarpPointer(display, None, win->xid(), 0, 0, 0, 0, 350, 200);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    pump();
    ASSERT_TRUE(button->held);

    const std::uint32_t timer = loop->timers.at(0);
    EXPECT_TRUE(win->set_visible(false));
    EXPECT_TRUE(loop->timers.empty());
    const int frames = button->frames;
    win->on_timer(timer);
    EXPECT_EQ(button->frames, frames);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    win->on_fd(loop->fds[0]);

    EXPECT_TRUE(win->set_visible(true));
    ASSERT_EQ(loop->timers.size(), 1u);
    pump();
    EXPECT_GT(button->frames, frames);
    EXPECT_FALSE(button->held);
    EXPECT_EQ(button->clicks, 0);
}

}  // namespace
