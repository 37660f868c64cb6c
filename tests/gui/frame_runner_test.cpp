// When a window draws: a tick whose picture would equal the last one draws
// nothing, a change of the live region alone repaints only that region, and
// anything else draws a whole frame. Decided from what the picture is made of,
// with no drawing (no GL context here at all).
#include "platform/window/frame_runner.h"

#include <gtest/gtest.h>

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

}  // namespace
