// When a window draws: a tick whose picture would equal the last one draws
// nothing, a change of the live region alone repaints only that region, and
// anything else draws a whole frame. Decided from what the picture is made of,
// with no drawing (no GL context here at all).
#include "platform/window/frame_runner.h"

#include <gtest/gtest.h>

#include "platform/window/egl_offscreen.h"
#include "support/offscreen.h"

#include <functional>
#include <optional>
#include <string>

using namespace qb;
using window::FrameRunner;
using Drawn = FrameRunner::Drawn;

namespace {

const gui::Rect LIVE = gui::Rect::from_corners(10, 50, 710, 84);

// Says how its picture stands as the test sets it; a hovered control with a
// tooltip when asked for.
struct Client final : window::WindowClient {
    window::Picture picture{1, 1, LIVE};
    bool watched = true;
    bool tooltip = false;
    int wholes = 0, regions = 0;
    void build(gui::Context&) override {}
    std::optional<window::Picture> watch(gui::Context&) override {
        return watched ? std::optional(picture) : std::nullopt;
    }
    void frame(gui::Context& c) override {
        ++wholes;
        const gui::Response r =
            c.interact(gui::Rect::from_corners(100, 100, 200, 200), gui::make_id("control"), gui::Sense::Click);
        if (tooltip) c.show_tooltip(r, "a tooltip");
    }
    void frame_live_region(gui::Context&, const gui::Painter&) override { ++regions; }
};

struct Runner {
    Client* client = new Client;
    FrameRunner runner{std::unique_ptr<Client>(client), gui::Vec2{720, 424}};
    double time = 0.0;
    Drawn tick() { return runner.run(time += 0.015, 720, 424).drawn; }
};

TEST(FrameRunner, DrawsOnlyWhatThePictureChanged) {
    struct Case {
        const char* what;
        std::function<void(Runner&)> change;
        Drawn drawn;
    };
    const Case cases[] = {
        {"nothing", [](Runner&) {}, Drawn::Nothing},
        {"the picture", [](Runner& r) { ++r.client->picture.version; }, Drawn::Whole},
        {"the live region", [](Runner& r) { ++r.client->picture.live_version; }, Drawn::Region},
        {"both", [](Runner& r) { ++r.client->picture.version, ++r.client->picture.live_version; }, Drawn::Whole},
        {"input", [](Runner& r) { r.runner.queue_input(fw::InputEvent::moved(5, 5)); }, Drawn::Whole},
        {"a lost framebuffer", [](Runner& r) { r.runner.invalidate(); }, Drawn::Whole},
        {"the live region, partial frames off",
         [](Runner& r) {
             r.runner.allow_partial_frames(false);
             ++r.client->picture.live_version;
         },
         Drawn::Whole},
        {"a client that cannot tell", [](Runner& r) { r.client->watched = false; }, Drawn::Whole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Runner r;
        EXPECT_EQ(r.tick(), Drawn::Whole) << "the first frame";
        EXPECT_EQ(r.tick(), Drawn::Nothing);
        c.change(r);
        EXPECT_EQ(r.tick(), c.drawn);
        EXPECT_EQ(r.client->regions, c.drawn == Drawn::Region ? 1 : 0);
        if (r.client->watched) {
            EXPECT_EQ(r.tick(), Drawn::Nothing) << "and then nothing again";
        }
    }
}

// A control hovered with the pointer at rest: its tooltip is due after the
// delay, with no input in between, and shows without a further change once
// the toolkit has placed it; meanwhile the live region draws whole frames,
// since a partial one would paint over the tooltip.
TEST(FrameRunner, ATooltipDueWithoutInputIsDrawnAndTheLiveRegionKeepsClearOfIt) {
    Runner r;
    r.client->tooltip = true;
    r.runner.queue_input(fw::InputEvent::moved(150, 150));
    EXPECT_EQ(r.tick(), Drawn::Whole);
    r.runner.queue_input(fw::InputEvent::moved(151, 150));
    EXPECT_EQ(r.tick(), Drawn::Whole) << "the control is hovered from the second frame";
    const double due = r.time + gui::TOOLTIP_DELAY_SECONDS;
    while (r.tick() == Drawn::Nothing) ASSERT_LT(r.time, due + 0.1);
    EXPECT_GE(r.time, due);
    int more = 0;
    while (r.tick() == Drawn::Whole) ASSERT_LT(++more, 5) << "the tooltip settles";
    EXPECT_TRUE(r.runner.gui().has_overlays());
    EXPECT_EQ(r.tick(), Drawn::Nothing);
    ++r.client->picture.live_version;
    EXPECT_EQ(r.tick(), Drawn::Whole);
    EXPECT_EQ(r.client->regions, 0);
}

// A live region over an underlay that never changes: the window paints the
// underlay once after each whole frame, keeps it, and puts it back before
// every later partial frame, which paints only the moving mark over it. The
// pixels are those of whole frames throughout.
struct Marked final : window::WindowClient {
    int mark = 0;
    int underlays = 0;
    window::Picture picture{1, 1, LIVE};
    void build(gui::Context&) override {}
    std::optional<window::Picture> watch(gui::Context&) override { return picture; }
    static void under(const gui::Painter& p, gui::Vec2 size) {
        p.rect_filled(gui::Rect{{0, 0}, size}, 0, gui::Colour::rgb(11, 10, 16));
        p.rect_filled(LIVE, 8, gui::Colour::rgb(8, 7, 12));
        for (int i = 1; i < 35; ++i) {
            const float x = 10.0f + 20.0f * static_cast<float>(i);
            p.line_segment({x, 50}, {x, 84}, gui::Stroke{1, gui::Colour::rgba(53, 53, 53, 9)});
        }
    }
    void over(const gui::Painter& p) const {
        const float x = 20.0f + 7.5f * static_cast<float>(mark);
        p.circle_filled({x, 67}, 9.5f, gui::Colour::rgba(116, 12, 29, 128));
        p.line_segment({x, 55}, {x + 30.0f, 80}, gui::Stroke{1.5f, gui::Colour::rgb(232, 23, 58)});
    }
    void frame(gui::Context& c) override {
        under(c.layer_painter(), c.screen_size());
        over(c.layer_painter());
    }
    void frame_live_region(gui::Context&, const gui::Painter& p) override { over(p); }
    bool frame_live_underlay(gui::Context& c, const gui::Painter& p) override {
        ++underlays;
        under(p, c.screen_size());
        return true;
    }
};

TEST(FrameRunner, TheLiveRegionsUnderlayIsPaintedOnceAndPutBackExactly) {
    testsupport::use_surfaceless_egl();
    auto* partial = new Marked;
    auto* whole = new Marked;
    auto a = window::OffscreenWindow::open(720, 424, std::unique_ptr<Marked>(partial));
    auto b = window::OffscreenWindow::open(720, 424, std::unique_ptr<Marked>(whole));
    ASSERT_TRUE(a && b);
    b->runner().allow_partial_frames(false);
    double t = 0.0;
    auto step = [&](bool picture_changes) {
        for (Marked* m : {partial, whole}) {
            ++m->mark;
            ++m->picture.live_version;
            if (picture_changes) ++m->picture.version;
        }
        a->frame({}, t);
        b->frame({}, t += 0.015);
        ASSERT_TRUE(a->read_rgba() == b->read_rgba()) << "mark " << partial->mark;
    };
    a->frame({}, 0.0);
    b->frame({}, 0.0);
    for (int i = 0; i < 20; ++i) step(false);
    EXPECT_EQ(a->last_drawn(), Drawn::Region);
    EXPECT_EQ(partial->underlays, 1);
    step(true);
    EXPECT_EQ(a->last_drawn(), Drawn::Whole);
    for (int i = 0; i < 20; ++i) step(false);
    EXPECT_EQ(partial->underlays, 2);
    EXPECT_EQ(whole->underlays, 0);
}

}  // namespace
