// The editor window of the built plug-in as a host opens it: through
// "clap.gui" into an X11 window of a private Xvfb, frames from the host's
// timer and events from its descriptor watch, and through the plug-in's
// offscreen extension.
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/host_fixture.h"
#include "host/offscreen_editor.h"
#include "host/param_events.h"
#include "host/state_streams.h"
#include "support/offline_update_check.h"
#include "support/offscreen.h"
#include "support/xvfb.h"

#include "support/x11_capture.h"  // last: Xlib's macros

namespace qb::testhost {
namespace {

const clap_plugin_gui_t* gui_of(const PluginInstance& p) { return p.ext<clap_plugin_gui_t>(CLAP_EXT_GUI); }

TEST(GuiCreate, NeedsTheHostsTimerAndDescriptorServices) {
    struct Case {
        bool timers, fds;
        bool created;
    };
    const Case cases[] = {{true, true, true}, {false, true, false}, {true, false, false}, {false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.timers) + std::to_string(c.fds));
        HostOptions o;
        o.timer_support = c.timers;
        o.posix_fd_support = c.fds;
        FakeHost host(o);
        PluginInstance p(library(), host);
        ASSERT_TRUE(p);  // init succeeds without them
        const auto* gui = gui_of(p);
        EXPECT_EQ(gui->create(p.get(), "x11", false), c.created);
        EXPECT_FALSE(gui->create(p.get(), "x11", true));
        EXPECT_FALSE(gui->create(p.get(), "cocoa", false));
        EXPECT_FALSE(gui->create(p.get(), nullptr, false));
        gui->destroy(p.get());
    }
}

// The pointer on the mix slider's row, and its button there.
qb_offscreen_event_t at(float x) { return qb_offscreen_event_t{QB_OFFSCREEN_POINTER_MOVED, x, 140.0f, 0, 0, 0}; }
qb_offscreen_event_t button(float x, bool down) {
    return qb_offscreen_event_t{QB_OFFSCREEN_BUTTON, x, 140.0f, 0, down ? 1u : 0u, 0};
}

// A user's choices in the built plug-in's editor: each click on an input
// segment or a mode row reaches the host as one gesture, and the editor
// shows the new choice once the host has applied it.
TEST(GuiClicks, InputAndModeChoicesReachTheHostAsOneGestureEach) {
    testsupport::keep_update_check_offline();
    testsupport::use_surfaceless_egl();
    FakeHost host;
    PluginInstance p(library(), host);
    const auto* params = p.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    clap_id input_id = CLAP_INVALID_ID;
    for (std::uint32_t i = 0; i < params->count(p.get()); ++i) {
        clap_param_info_t info{};
        ASSERT_TRUE(params->get_info(p.get(), i, &info));
        if (std::string(info.name) == "Input") input_id = info.id;
    }
    ASSERT_NE(input_id, CLAP_INVALID_ID);
    const auto* off = p.ext<qb_plugin_offscreen_editor_t>(QB_EXT_OFFSCREEN_EDITOR);
    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE(off->open(p.get(), &width, &height));
    ASSERT_TRUE(off->frame(p.get(), nullptr, 0, 0.0));

    auto click = [](float x, float y) {
        return std::vector<qb_offscreen_event_t>{{QB_OFFSCREEN_POINTER_MOVED, x, y, 0, 0, 0},
                                                 {QB_OFFSCREEN_BUTTON, x, y, 0, 1, 0},
                                                 {QB_OFFSCREEN_BUTTON, x, y, 0, 0, 0}};
    };
    // "R", then the HQ row, in one frame each.
    for (const auto& events : {click(176.25f, 122.0f), click(120.0f, 337.0f)})
        ASSERT_TRUE(off->frame(p.get(), events.data(), static_cast<std::uint32_t>(events.size()), 0.015));
    EXPECT_GE(host.count("params.request_flush"), 1);

    OutputEvents out;
    params->flush(p.get(), nullptr, out.clap());
    ASSERT_EQ(out.events().size(), 6u);
    const std::pair<clap_id, double> expected[] = {{input_id, 2.0}, {MODE_ID, 3.0}};
    for (std::size_t g = 0; g < 2; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(out.at<clap_event_param_gesture_t>(3 * g).header.type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
        EXPECT_EQ(out.at<clap_event_param_gesture_t>(3 * g).param_id, expected[g].first);
        EXPECT_EQ(out.at<clap_event_param_value_t>(3 * g + 1).header.type, CLAP_EVENT_PARAM_VALUE);
        EXPECT_EQ(out.at<clap_event_param_value_t>(3 * g + 1).param_id, expected[g].first);
        EXPECT_NEAR(out.at<clap_event_param_value_t>(3 * g + 1).value, expected[g].second, 1e-6);
        EXPECT_EQ(out.at<clap_event_param_gesture_t>(3 * g + 2).header.type, CLAP_EVENT_PARAM_GESTURE_END);
        EXPECT_EQ(out.at<clap_event_param_gesture_t>(3 * g + 2).param_id, expected[g].first);
    }

    ASSERT_TRUE(off->frame(p.get(), nullptr, 0, 0.03));
    std::vector<std::uint8_t> px(720 * 424 * 4);
    ASSERT_TRUE(off->read_rgba(p.get(), px.data(), static_cast<std::uint32_t>(px.size())));
    off->close(p.get());
    testsupport::save_png_if_asked("plugin_after_clicks", px, 720, 424);
    using testsupport::Rgba;
    EXPECT_EQ(testsupport::pixel_at(px, 720, 164, 122), (Rgba{233, 232, 239, 255})) << "R selected";
    EXPECT_NE(testsupport::pixel_at(px, 720, 99, 122), (Rgba{233, 232, 239, 255})) << "ST no longer";
    EXPECT_EQ(testsupport::pixel_at(px, 720, 37, 337), (Rgba{168, 140, 255, 255})) << "the HQ row's bar";
}

// The mix slider dragged, resting on one spot, with the wheel turned during
// the drag: the host sees one gesture with each value once, never a second
// begin inside it or an end in its middle.
TEST(GuiDrag, TheWheelDuringADragJoinsItsGestureAndRestingSendsNothingMore) {
    testsupport::keep_update_check_offline();
    testsupport::use_surfaceless_egl();
    FakeHost host;
    PluginInstance p(library(), host);
    const auto* off = p.ext<qb_plugin_offscreen_editor_t>(QB_EXT_OFFSCREEN_EDITOR);
    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE(off->open(p.get(), &width, &height));
    using Frame = std::vector<qb_offscreen_event_t>;
    const qb_offscreen_event_t wheel_up{QB_OFFSCREEN_WHEEL, 0.0f, 40.0f, 0, 0, 0};
    // 590 is 50 % on the slider, 632 is 75 %.
    const Frame frames[] = {{},
                            {at(590.0f), button(590.0f, true)},
                            {at(632.0f)},
                            {at(632.0f)},
                            {at(632.0f), wheel_up},
                            {at(632.0f)},
                            {at(632.0f)},
                            {button(632.0f, false)}};
    // A host that flushes after every frame.
    double t = 0.0;
    OutputEvents out;
    for (const Frame& f : frames) {
        ASSERT_TRUE(off->frame(p.get(), f.data(), static_cast<std::uint32_t>(f.size()), t += 0.015));
        p.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS)->flush(p.get(), nullptr, out.clap());
    }
    off->close(p.get());
    std::vector<std::string> got;
    for (std::size_t i = 0; i < out.events().size(); ++i) {
        const auto& header = out.at<clap_event_header_t>(i);
        EXPECT_EQ(out.at<clap_event_param_gesture_t>(i).param_id, MIX_ID);
        if (header.type == CLAP_EVENT_PARAM_GESTURE_BEGIN) got.push_back("begin");
        if (header.type == CLAP_EVENT_PARAM_GESTURE_END) got.push_back("end");
        if (header.type == CLAP_EVENT_PARAM_VALUE)
            got.push_back(testing::PrintToString(static_cast<float>(out.at<clap_event_param_value_t>(i).value)));
    }
    EXPECT_EQ(got, (std::vector<std::string>{"begin", "0.75", "0.77", "0.75", "end"}));
}

// A busy host hands one editor frame the end of a drag of the mix slider, a
// whole quick drag and a click on it: the host hears three whole gestures,
// whether it flushes after every frame or only once at the end, and the
// value in force is the click's.
TEST(GuiDrag, ActionsThatReachOneFrameReachTheHostAsWholeGestures) {
    testsupport::keep_update_check_offline();
    testsupport::use_surfaceless_egl();
    using Frame = std::vector<qb_offscreen_event_t>;
    // 548 is 25 % on the slider, 590 50 %, 611 62.5 %, 632 75 %, 653 87.5 %.
    const Frame frames[] = {{},
                            {at(590.0f), button(590.0f, true), at(611.0f)},
                            {button(611.0f, false), button(632.0f, true), at(653.0f), button(653.0f, false),
                             button(548.0f, true), button(548.0f, false)},
                            {},
                            {}};
    for (const bool flushes : {true, false}) {
        SCOPED_TRACE(flushes ? "a host that flushes after every frame" : "a host that flushes once");
        FakeHost host;
        PluginInstance p(library(), host);
        const auto* params = p.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
        const auto* off = p.ext<qb_plugin_offscreen_editor_t>(QB_EXT_OFFSCREEN_EDITOR);
        std::uint32_t width = 0, height = 0;
        ASSERT_TRUE(off->open(p.get(), &width, &height));
        double t = 0.0;
        OutputEvents out;
        for (const Frame& f : frames) {
            ASSERT_TRUE(off->frame(p.get(), f.data(), static_cast<std::uint32_t>(f.size()), t += 0.015));
            if (flushes) params->flush(p.get(), nullptr, out.clap());
        }
        off->close(p.get());
        params->flush(p.get(), nullptr, out.clap());
        std::vector<std::string> got;
        int open = 0, gestures = 0;
        for (std::size_t i = 0; i < out.events().size(); ++i) {
            const auto& header = out.at<clap_event_header_t>(i);
            EXPECT_EQ(out.at<clap_event_param_gesture_t>(i).param_id, MIX_ID);
            if (header.type == CLAP_EVENT_PARAM_GESTURE_BEGIN) {
                got.push_back("begin");
                EXPECT_EQ(open++, 0) << "a begin inside a gesture";
                ++gestures;
            }
            if (header.type == CLAP_EVENT_PARAM_GESTURE_END) {
                got.push_back("end");
                EXPECT_EQ(--open, 0) << "an end outside a gesture";
            }
            if (header.type == CLAP_EVENT_PARAM_VALUE) {
                got.push_back(testing::PrintToString(static_cast<float>(out.at<clap_event_param_value_t>(i).value)));
                EXPECT_EQ(open, 1) << "a value outside a gesture";
            }
        }
        EXPECT_EQ(open, 0);
        if (flushes) {
            EXPECT_EQ(got, (std::vector<std::string>{"begin", "0.625", "end", "begin", "0.875", "end", "begin", "0.25",
                                                     "end"}));
        } else {
            // A host that stays away long enough has some of it applied by
            // the main thread and merged: fewer gestures, never a broken one.
            EXPECT_GE(gestures, 1);
            ASSERT_FALSE(got.empty());
            EXPECT_EQ(got[got.size() - 2], "0.25");
        }
        double mix = -1.0;
        ASSERT_TRUE(params->get_value(p.get(), MIX_ID, &mix));
        EXPECT_EQ(static_cast<float>(mix), 0.25f);
    }
}

// A host that never flushes while its transport is stopped: a click on the
// footswitch shows as BYPASS a couple of frames later, the host reads the
// switch as off (and would save it so), and the gesture still reaches the
// host at its next flush.
TEST(GuiClicks, AFootswitchClickShowsWhileTheHostNeitherProcessesNorFlushes) {
    testsupport::keep_update_check_offline();
    testsupport::use_surfaceless_egl();
    FakeHost host;
    PluginInstance p(library(), host);
    const auto* params = p.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    const auto* off = p.ext<qb_plugin_offscreen_editor_t>(QB_EXT_OFFSCREEN_EDITOR);
    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE(off->open(p.get(), &width, &height));
    ASSERT_TRUE(off->frame(p.get(), nullptr, 0, 0.0));
    const std::vector<qb_offscreen_event_t> click{{QB_OFFSCREEN_POINTER_MOVED, 590.0f, 328.0f, 0, 0, 0},
                                                  {QB_OFFSCREEN_BUTTON, 590.0f, 328.0f, 0, 1, 0},
                                                  {QB_OFFSCREEN_BUTTON, 590.0f, 328.0f, 0, 0, 0},
                                                  {QB_OFFSCREEN_POINTER_LEFT, 0.0f, 0.0f, 0, 0, 0}};
    ASSERT_TRUE(off->frame(p.get(), click.data(), static_cast<std::uint32_t>(click.size()), 0.015));
    double engaged = -1.0;
    ASSERT_TRUE(params->get_value(p.get(), ENGAGED_ID, &engaged));
    EXPECT_EQ(engaged, 1.0) << "the host may still flush";

    // A wait that only has to be long enough: the flush is overdue after it.
    std::this_thread::sleep_for(FLUSH_WAIT + std::chrono::milliseconds(5));
    ASSERT_TRUE(off->frame(p.get(), nullptr, 0, 0.03));
    ASSERT_TRUE(params->get_value(p.get(), ENGAGED_ID, &engaged));
    EXPECT_EQ(engaged, 0.0);
    std::vector<std::uint8_t> px(720 * 424 * 4);
    ASSERT_TRUE(off->read_rgba(p.get(), px.data(), static_cast<std::uint32_t>(px.size())));
    off->close(p.get());
    testsupport::save_png_if_asked("plugin_stopped_click", px, 720, 424);
    // Right of the switch: "BYPASS" in grey where "ON" was in the accent.
    int accent = 0, grey = 0;
    for (std::uint32_t y = 315; y < 340; ++y) {
        for (std::uint32_t x = 620; x < 700; ++x) {
            const testsupport::Rgba c = testsupport::pixel_at(px, 720, x, y);
            if (std::max({c.r, c.g, c.b}) < 70) continue;
            if (c.r > c.g + 40 && c.r > c.b + 40) {
                ++accent;
            } else {
                ++grey;
            }
        }
    }
    EXPECT_EQ(accent, 0);
    EXPECT_GT(grey, 20);

    OutputEvents out;
    params->flush(p.get(), nullptr, out.clap());
    ASSERT_EQ(out.events().size(), 3u);
    EXPECT_EQ(out.at<clap_event_param_value_t>(1).param_id, ENGAGED_ID);
    EXPECT_EQ(out.at<clap_event_param_value_t>(1).value, 0.0);
}

class GuiWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::keep_update_check_offline();
        QB_REQUIRE_PREREQ(!testsupport::Xvfb::display().empty(), "Xvfb is not available");
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 720, 424, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
    }
    void TearDown() override {
        if (display) XCloseDisplay(display);
    }

    clap_window_t window(const char* api = CLAP_WINDOW_API_X11) {
        clap_window_t w{};
        w.api = api;
        w.x11 = parent;
        return w;
    }

    // Creates the instance's editor and embeds it in the parent window.
    bool open_editor(const PluginInstance& p) {
        const clap_window_t w = window();
        return gui_of(p)->create(p.get(), "x11", false) && gui_of(p)->set_parent(p.get(), &w);
    }

    std::vector<Window> children() { return testsupport::child_windows(display, parent); }
    std::vector<std::uint8_t> capture(Window w) { return testsupport::capture_window(display, w, 720, 424); }

    Display* display = nullptr;
    Window parent = 0;
};

TEST_F(GuiWindow, OpensClosesAndOpensAgain) {
    FakeHost host;
    PluginInstance p(library(), host);
    const auto* gui = gui_of(p);
    const clap_window_t w = window();
    EXPECT_FALSE(gui->show(p.get()));
    ASSERT_TRUE(gui->create(p.get(), "x11", false));
    ASSERT_TRUE(gui->set_parent(p.get(), &w));
    EXPECT_EQ(host.timers().size(), 1u);
    EXPECT_EQ(host.count("timer_support.register(15)"), 1);
    EXPECT_EQ(host.count("posix_fd_support.register(1)"), 1);
    EXPECT_EQ(children().size(), 1u);
    EXPECT_TRUE(gui->show(p.get()));
    EXPECT_TRUE(gui->hide(p.get()));
    // One window at a time: the first stays.
    EXPECT_FALSE(gui->create(p.get(), "x11", false));
    EXPECT_FALSE(gui->set_parent(p.get(), &w));
    EXPECT_EQ(children().size(), 1u);
    p.tick();
    gui->destroy(p.get());
    EXPECT_TRUE(host.timers().empty());
    EXPECT_TRUE(host.fds().empty());
    EXPECT_TRUE(children().empty());
    EXPECT_FALSE(gui->show(p.get()));
    ASSERT_TRUE(gui->create(p.get(), "x11", false));
    ASSERT_TRUE(gui->set_parent(p.get(), &w));
    p.tick();
    gui->destroy(p.get());
    EXPECT_TRUE(host.off_main_thread_calls().empty());
}

TEST_F(GuiWindow, RefusesOtherWindowApisAndOpensNothing) {
    FakeHost host;
    PluginInstance p(library(), host);
    const auto* gui = gui_of(p);
    ASSERT_TRUE(gui->create(p.get(), "x11", false));
    for (const char* api : {"cocoa", "win32", "wayland", "x11 "}) {
        const clap_window_t w = window(api);
        EXPECT_FALSE(gui->set_parent(p.get(), &w)) << api;
    }
    clap_window_t no_api = window();
    no_api.api = nullptr;
    EXPECT_FALSE(gui->set_parent(p.get(), &no_api));
    EXPECT_FALSE(gui->set_parent(p.get(), nullptr));
    EXPECT_EQ(host.count("timer_support.register(15)"), 0);
    EXPECT_TRUE(children().empty());
    const clap_window_t w = window();
    EXPECT_TRUE(gui->set_parent(p.get(), &w));
    gui->destroy(p.get());
}

TEST_F(GuiWindow, AFailedOpenLeavesTheInstanceAbleToOpenLater) {
    FakeHost host;
    PluginInstance p(library(), host);
    const auto* gui = gui_of(p);
    ASSERT_TRUE(gui->create(p.get(), "x11", false));
    clap_window_t gone = window();
    gone.x11 = 0x3fffff2;  // no such window
    EXPECT_FALSE(gui->set_parent(p.get(), &gone));
    host.accept_timers = false;
    const clap_window_t w = window();
    EXPECT_FALSE(gui->set_parent(p.get(), &w));
    EXPECT_TRUE(host.fds().empty());
    EXPECT_TRUE(children().empty());
    host.accept_timers = true;
    EXPECT_TRUE(gui->set_parent(p.get(), &w));
    gui->destroy(p.get());
}

// A host may call back into the plug-in from its timer and descriptor calls;
// opening and closing must hold none of the editor's locks then.
TEST_F(GuiWindow, HostCallbacksDuringOpenAndCloseFindNoLockHeld) {
    FakeHost host;
    PluginInstance p(library(), host);
    const auto* gui = gui_of(p);
    int reentered = 0;
    host.on_register = host.on_unregister = [&] {
        ++reentered;
        gui->show(p.get());
        std::uint32_t w = 0, h = 0;
        gui->get_size(p.get(), &w, &h);
        gui->create(p.get(), "x11", false);
    };
    ASSERT_TRUE(gui->create(p.get(), "x11", false));
    const clap_window_t w = window();
    ASSERT_TRUE(gui->set_parent(p.get(), &w));
    gui->destroy(p.get());
    EXPECT_EQ(reentered, 4);
    host.on_register = host.on_unregister = nullptr;
}

TEST_F(GuiWindow, TheScreenShowsThePanelAndLogoAsTheOffscreenFrameDoes) {
    FakeHost host;
    PluginInstance p(library(), host);
    const auto* gui = gui_of(p);
    ASSERT_TRUE(open_editor(p));
    ASSERT_TRUE(gui->show(p.get()));
    for (int i = 0; i < 3; ++i) p.tick();
    const auto kids = children();
    ASSERT_EQ(kids.size(), 1u);
    const auto screen = capture(kids[0]);
    gui->destroy(p.get());

    testsupport::use_surfaceless_egl();
    const auto* off = p.ext<qb_plugin_offscreen_editor_t>(QB_EXT_OFFSCREEN_EDITOR);
    ASSERT_NE(off, nullptr);
    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE(off->open(p.get(), &width, &height));
    EXPECT_EQ(width, 720u);
    EXPECT_EQ(height, 424u);
    EXPECT_FALSE(off->open(p.get(), &width, &height));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(off->frame(p.get(), nullptr, 0, i * 0.015));
    std::vector<std::uint8_t> offscreen(720 * 424 * 4);
    EXPECT_FALSE(off->read_rgba(p.get(), offscreen.data(), 100));
    ASSERT_TRUE(off->read_rgba(p.get(), offscreen.data(), static_cast<std::uint32_t>(offscreen.size())));
    off->close(p.get());
    testsupport::save_png_if_asked("plugin_x11", screen, 720, 424);
    testsupport::save_png_if_asked("plugin_offscreen", offscreen, 720, 424);

    using testsupport::pixel_at;
    using testsupport::Rgba;
    EXPECT_EQ(pixel_at(screen, 720, 5, 212), (Rgba{11, 10, 16, 255}));
    int differing = 0, logo = 0;
    for (std::uint32_t y = 0; y < 424; ++y) {
        for (std::uint32_t x = 0; x < 720; ++x) {
            const Rgba a = pixel_at(screen, 720, x, y), b = pixel_at(offscreen, 720, x, y);
            if (std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) > 8) ++differing;
            if (x < 110 && y < 40 && a.g > 150) ++logo;
        }
    }
    EXPECT_LT(differing, 720 * 424 / 500);
    EXPECT_GT(logo, 100);
}

// The editor is not resizable: a project saved with another size (by an
// older version, or written by hand) neither changes the size the host is
// told nor asks the host for a resize, and the window stays as it is.
TEST_F(GuiWindow, ALoadedEditorSizeLeavesTheFixedSizeAlone) {
    FakeHost host;
    PluginInstance p(library(), host);
    const auto* gui = gui_of(p);
    ASSERT_TRUE(open_editor(p));
    p.tick();
    host.clear_calls();

    MemoryIn in(framed(R"({"params":{},"fields":{"editor-state-v9":"{\"size\":[800,500]}"}})"));
    ASSERT_TRUE(p.ext<clap_plugin_state_t>(CLAP_EXT_STATE)->load(p.get(), &in.stream));
    p.tick();
    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE(gui->get_size(p.get(), &width, &height));
    EXPECT_EQ(width, 720u);
    EXPECT_EQ(height, 424u);
    EXPECT_TRUE(gui->set_size(p.get(), 720, 424));
    EXPECT_FALSE(gui->set_size(p.get(), 800, 500));
    for (const std::string& call : host.calls()) EXPECT_EQ(call.find("request_resize"), std::string::npos) << call;
    const auto kids = children();
    ASSERT_EQ(kids.size(), 1u);
    XWindowAttributes attrs{};
    ASSERT_TRUE(XGetWindowAttributes(display, kids[0], &attrs));
    EXPECT_EQ(attrs.width, 720);
    EXPECT_EQ(attrs.height, 424);
    gui->destroy(p.get());
}

// A host that destroys the instance with its editor still open: the editor
// closes first, as gui.destroy would close it, and leaves nothing behind.
TEST_F(GuiWindow, DestroyingTheInstanceClosesAnOpenEditor) {
    FakeHost host;
    auto p = std::make_unique<PluginInstance>(library(), host);
    ASSERT_TRUE(open_editor(*p));
    p->tick();
    ASSERT_EQ(children().size(), 1u);
    p.reset();
    EXPECT_TRUE(host.timers().empty());
    EXPECT_TRUE(host.fds().empty());
    EXPECT_TRUE(children().empty());
    EXPECT_TRUE(host.off_main_thread_calls().empty());
}

// The host's window may go before the host closes the editor. The editor's
// descriptor stays registered until gui.destroy, and the host reports it as
// long as it is readable, so the editor must go on reading its connection:
// one later event (here the MappingNotify every client gets) would otherwise
// keep the host calling on_fd without end.
TEST_F(GuiWindow, TheConnectionIsStillReadAfterTheHostsWindowWentFirst) {
    FakeHost host;
    PluginInstance p(library(), host);
    ASSERT_TRUE(open_editor(p));
    p.tick();
    ASSERT_EQ(host.fds().size(), 1u);
    const int fd = host.fds()[0];
    // Waits for the X server's news; the bound is only there to end a
    // broken run.
    const auto readable = [fd](int timeout_ms) {
        pollfd pfd{fd, POLLIN, 0};
        return poll(&pfd, 1, timeout_ms) > 0 && (pfd.revents & POLLIN) != 0;
    };

    XDestroyWindow(display, parent);
    XSync(display, False);
    ASSERT_TRUE(readable(10000));
    p.tick();  // the editor hears that its window is gone

    unsigned char map[256];
    const int buttons = XGetPointerMapping(display, map, 256);
    ASSERT_EQ(XSetPointerMapping(display, map, buttons), MappingSuccess);
    XSync(display, False);
    ASSERT_TRUE(readable(10000));
    p.tick();
    EXPECT_FALSE(readable(0)) << "the event is still waiting on the connection";
    gui_of(p)->destroy(p.get());
    EXPECT_TRUE(host.fds().empty());
}

// Hidden, the window is unmapped and gives back the host's timer, so no
// frame is drawn; shown, it is mapped and draws again.
TEST_F(GuiWindow, HideUnmapsAndStopsFramesAndShowDrawsAgain) {
    FakeHost host;
    PluginInstance p(library(), host);
    const auto* gui = gui_of(p);
    ASSERT_TRUE(open_editor(p));
    p.tick();
    const auto kids = children();
    ASSERT_EQ(kids.size(), 1u);
    const auto map_state = [&] {
        XWindowAttributes attrs{};
        XGetWindowAttributes(display, kids[0], &attrs);
        return attrs.map_state;
    };
    const auto logo_pixels = [&] {
        const auto screen = capture(kids[0]);
        int n = 0;
        for (std::uint32_t y = 0; y < 40; ++y)
            for (std::uint32_t x = 0; x < 110; ++x) n += testsupport::pixel_at(screen, 720, x, y).g > 150;
        return n;
    };
    EXPECT_EQ(map_state(), IsViewable);

    for (int twice = 0; twice < 2; ++twice) EXPECT_TRUE(gui->hide(p.get()));
    EXPECT_EQ(map_state(), IsUnmapped);
    EXPECT_TRUE(host.timers().empty());
    p.tick();

    for (int twice = 0; twice < 2; ++twice) EXPECT_TRUE(gui->show(p.get()));
    EXPECT_EQ(map_state(), IsViewable);
    EXPECT_EQ(host.timers().size(), 1u);
    for (int i = 0; i < 3; ++i) p.tick();
    EXPECT_GT(logo_pixels(), 100);

    gui->destroy(p.get());
    EXPECT_FALSE(gui->show(p.get()));
    EXPECT_FALSE(gui->hide(p.get()));
    EXPECT_TRUE(host.timers().empty());
}

// Fifty openings and closings while the audio thread processes all along.
TEST_F(GuiWindow, OpensAndClosesFiftyTimesWhileProcessing) {
    FakeHost host;
    PluginInstance p(library(), host);
    AudioThread audio;
    host.set_audio_thread(audio.id());
    ASSERT_TRUE(p.activate(48000.0, 1, 256));
    std::atomic<bool> stop{false};
    std::thread processing([&] {
        audio.run([&] {
            AudioBlock block(2, 256);
            OutputEvents out;
            p->start_processing(p.get());
            for (int n = 0; !stop.load(); ++n) {
                for (std::uint32_t i = 0; i < 256; ++i)
                    block.input(0)[i] = block.input(1)[i] = 0.3f * std::sin(0.05f * (n * 256 + i));
                p->process(p.get(), block.process(nullptr, &out));
                out.clear();
                // A host's audio thread waits for its next period; one that
                // spins takes a whole core from the test's other work.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            p->stop_processing(p.get());
        });
    });
    const auto* gui = gui_of(p);
    const clap_window_t w = window();
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(gui->create(p.get(), "x11", false)) << i;
        ASSERT_TRUE(gui->set_parent(p.get(), &w)) << i;
        p.tick();
        p.tick();
        gui->destroy(p.get());
    }
    stop.store(true);
    processing.join();
    EXPECT_TRUE(host.timers().empty());
    EXPECT_TRUE(children().empty());
}

TEST_F(GuiWindow, TwoInstancesShowTheirEditorsAtOnce) {
    FakeHost host_a, host_b;
    PluginInstance a(library(), host_a), b(library(), host_b);
    // Beside the first, so neither hides the other.
    const Window second = XCreateSimpleWindow(display, DefaultRootWindow(display), 740, 0, 720, 424, 0, 0, 0);
    XMapWindow(display, second);
    XSync(display, False);
    const clap_window_t wa = window();
    clap_window_t wb = window();
    wb.x11 = second;
    ASSERT_TRUE(gui_of(a)->create(a.get(), "x11", false));
    ASSERT_TRUE(gui_of(a)->set_parent(a.get(), &wa));
    ASSERT_TRUE(gui_of(b)->create(b.get(), "x11", false));
    ASSERT_TRUE(gui_of(b)->set_parent(b.get(), &wb));
    for (int i = 0; i < 3; ++i) {
        a.tick();
        b.tick();
    }
    gui_of(a)->destroy(a.get());
    b.tick();
    ASSERT_TRUE(gui_of(a)->create(a.get(), "x11", false));
    ASSERT_TRUE(gui_of(a)->set_parent(a.get(), &wa));
    a.tick();
    gui_of(b)->destroy(b.get());
    a.tick();
    const auto kids = children();
    ASSERT_EQ(kids.size(), 1u);
    EXPECT_EQ(testsupport::pixel_at(capture(kids[0]), 720, 5, 212), (testsupport::Rgba{11, 10, 16, 255}));
    gui_of(a)->destroy(a.get());
}

}  // namespace
}  // namespace qb::testhost
