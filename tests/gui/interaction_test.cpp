/*
 * Drives the GUI's interaction state with no window at all. Each frame hands Interaction a batch
 * of input events and a time through begin_frame, then asks it about a fixed list of controls
 * through interact in registration order, then calls end_frame. Frames keeps that order and a
 * running clock, and its ticks method spreads one batch over as many frames as begin_frame needs,
 * keeping each frame's responses. The cases cover clicks, double clicks by time and place, drags
 * and their threshold, overlapping controls, wheel sums, hover time, keyboard focus with Tab,
 * Space and Enter, and ids made from texts.
 */
#include "platform/gui/interaction.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

using namespace qb::gui;
using qb::fw::InputEvent;

namespace {

// One control as it is registered each frame: where it is, its id and which pointer actions it
// answers to.
struct Control {
    Rect rect;
    Id id;
    Sense sense;
};

// Runs frames against a fixed set of controls, registered in order.
struct Frames {
    explicit Frames(std::vector<Control> c) : controls(std::move(c)) {}
    std::vector<Control> controls;
    Interaction in;
    // Frame clock in seconds, advanced before every begin_frame, so the first frame runs at 0.015.
    double t = 0.0;

    // Advances the clock by dt and hands begin_frame the whole batch, whose result is the count of
    // events taken. The test fails unless every event is taken, so a batch given here must fit one
    // frame; ticks serves batches that begin_frame splits.
    std::vector<Response> frame(std::vector<InputEvent> events = {}, double dt = 0.015) {
        t += dt;
        EXPECT_EQ(in.begin_frame(events, t), events.size()) << "a frame left events for the next";
        return responses();
    }

    // What a window does with events that reach it at once: frames 15 ms
    // apart until every event is taken, each frame's responses.
    std::vector<std::vector<Response>> ticks(const std::vector<InputEvent>& events) {
        // Runs at least one frame, even for no events. rest loses whatever each frame took, and
        // the cap of 100 frames ends the loop should begin_frame take nothing.
        std::vector<std::vector<Response>> out;
        std::span<const InputEvent> rest(events);
        do {
            t += 0.015;
            const std::size_t taken = in.begin_frame(rest, t);
            rest = rest.subspan(taken);
            out.push_back(responses());
        } while (!rest.empty() && out.size() < 100);
        return out;
    }

  private:
    // Registers the controls in vector order, which decides which of two overlapping controls is
    // on top, then ends the frame. The responses come back in that same order.
    std::vector<Response> responses() {
        std::vector<Response> out;
        for (const Control& c : controls) out.push_back(in.interact(c.rect, c.id, c.sense));
        in.end_frame();
        return out;
    }
};

// 40 by 20, from x 10 to 50 and from y 10 to 30.
const Rect BOX = Rect::from_corners(10, 10, 50, 30);

TEST(Interaction, ClickIsAPressAndReleaseInPlace) {
    Frames f({{BOX, make_id("box"), Sense::Click}});
    f.frame({InputEvent::moved(20, 20)});
    auto held = f.frame({InputEvent::press(20, 20)});
    // Held on the control: not yet a click, which waits for the release.
    EXPECT_TRUE(held[0].is_pointer_button_down_on);
    EXPECT_FALSE(held[0].clicked);
    auto up = f.frame({InputEvent::moved(24, 22), InputEvent::release(24, 22)});
    // The release lies √(4² + 2²) ≈ 4.5 points from the press and still counts. The pointer
    // position reported is the release's.
    EXPECT_TRUE(up[0].clicked);
    EXPECT_FALSE(up[0].double_clicked);
    EXPECT_FALSE(up[0].is_pointer_button_down_on);
    ASSERT_TRUE(up[0].interact_pointer_pos.has_value());
    EXPECT_EQ(*up[0].interact_pointer_pos, (Vec2{24, 22}));
    EXPECT_FALSE(f.frame()[0].clicked);  // only in the frame of the release
}

TEST(Interaction, NoClickAfterMovingAwayOrReleasingOutside) {
    struct Case {
        const char* what;
        Vec2 press, release;
    };
    // Moving exactly DRAG_THRESHOLD already spoils the click. x = 51 is one point past BOX's right
    // edge at 50.
    const Case cases[] = {
        {"moved as far as the threshold", {20, 20}, {20 + DRAG_THRESHOLD, 20}},
        {"released just outside", {48, 20}, {51, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Frames f({{BOX, make_id("box"), Sense::Click}});
        f.frame({InputEvent::moved(c.press.x, c.press.y)});
        f.frame({InputEvent::press(c.press.x, c.press.y)});
        auto up = f.frame({InputEvent::release(c.release.x, c.release.y)});
        EXPECT_FALSE(up[0].clicked);
    }
}

TEST(Interaction, DoubleClickIsTheSecondOfTwoQuickClicks) {
    Frames f({{BOX, make_id("box"), Sense::ClickAndDrag}});
    f.frame({InputEvent::moved(20, 20)});
    // Frames run at 0.015 for the move, then 0.065, 0.265, 0.365 and later. The second click, 0.2
    // s after the first, makes a pair; the third, 0.1 s later, opens a new one; the last comes
    // DOUBLE_CLICK_SECONDS + 0.05 after the third.
    auto first = f.frame({InputEvent::press(20, 20), InputEvent::release(20, 20)}, 0.05);
    EXPECT_TRUE(first[0].clicked);
    EXPECT_FALSE(first[0].double_clicked);
    auto second = f.frame({InputEvent::press(21, 20), InputEvent::release(21, 20)}, 0.2);
    EXPECT_TRUE(second[0].clicked);
    EXPECT_TRUE(second[0].double_clicked);
    // A third quick click starts a new pair.
    auto third = f.frame({InputEvent::press(21, 20), InputEvent::release(21, 20)}, 0.1);
    EXPECT_TRUE(third[0].clicked);
    EXPECT_FALSE(third[0].double_clicked);
    // Too slow for a pair.
    auto slow = f.frame({InputEvent::press(21, 20), InputEvent::release(21, 20)}, DOUBLE_CLICK_SECONDS + 0.05);
    EXPECT_FALSE(slow[0].double_clicked);
}

// Clicks that reach one frame, or frames close together after a stall, are
// told apart by when and where they were made, not by the frames' times.
TEST(Interaction, ADoubleClickIsTwoPressesCloseInTimeAndPlace) {
    const Rect wide = Rect::from_corners(0, 0, 200, 40);
    struct Case {
        const char* what;
        Vec2 second;
        double apart;  // by the events' own times; < 0: they carry none
        bool double_click;
    };
    // (23, 24) is √(3² + 4²) = 5 points from (20, 20) and still pairs, while (26, 20) is 6 and
    // does not. 100 ms apart pairs, 400 ms does not.
    const Case cases[] = {
        {"at one place, no times given", {20, 20}, -1.0, true},
        {"at one place, 100 ms apart", {20, 20}, 0.1, true},
        {"five points apart", {23, 24}, 0.1, true},
        {"six points apart", {26, 20}, 0.1, false},
        {"80 points apart", {100, 20}, 0.1, false},
        {"at one place, 400 ms apart", {20, 20}, 0.4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Frames f({{wide, make_id("slider"), Sense::ClickAndDrag}});
        f.frame({InputEvent::moved(20, 20)});
        // Stamps an event at 5.0 + s seconds, on a clock unrelated to the frames' own times near
        // 0.03. With apart < 0 the events go unstamped, and the pair still counts as a double
        // click.
        const auto at = [&](InputEvent e, double s) { return c.apart < 0.0 ? e : e.stamped(5.0 + s); };
        const auto frames = f.ticks({at(InputEvent::press(20, 20), 0.0), at(InputEvent::release(20, 20), 0.05),
                                     at(InputEvent::press(c.second.x, c.second.y), c.apart),
                                     at(InputEvent::release(c.second.x, c.second.y), c.apart + 0.05)});
        // ticks has to end the first frame right after the first release, leaving the second click
        // to a frame of its own.
        ASSERT_EQ(frames.size(), 2u) << "one click a frame";
        EXPECT_TRUE(frames[0][0].clicked);
        EXPECT_FALSE(frames[0][0].double_clicked);
        EXPECT_TRUE(frames[1][0].clicked);
        EXPECT_EQ(frames[1][0].double_clicked, c.double_click);
        EXPECT_EQ(frames[1][0].interact_pointer_pos, std::optional<Vec2>(c.second));
    }
}

// However many of the user's actions reach one frame, a control sees each
// drag begin and end once and each click once, in order: a frame ends its
// input before a press or an activating key that follows a release, a
// let-go or an activation in it.
TEST(Interaction, AFrameTakesOneActionAtATime) {
    using qb::fw::Key;
    // What the control saw in one frame: s(tarted), d(ragged), e(nded),
    // c(licked), D(ouble clicked), h(eld).
    const auto seen = [](const Response& r) {
        std::string out;
        if (r.drag_started) out += 's';
        if (r.dragged) out += 'd';
        if (r.drag_stopped) out += 'e';
        if (r.clicked) out += 'c';
        if (r.double_clicked) out += 'D';
        if (r.is_pointer_button_down_on) out += 'h';
        return out;
    };
    struct Case {
        const char* what;
        bool dragging;  // a drag of the control is under way when the events come
        std::vector<InputEvent> events;
        std::vector<std::string> frames;
    };
    // In the first case the drag under way takes the release and ends (de). The press that follows
    // opens a second frame, which begins, moves and ends a new drag (sde).
    const Case cases[] = {
        {"a release and a whole quick drag",
         true,
         {InputEvent::release(20, 10), InputEvent::press(20, 20), InputEvent::moved(20, 5), InputEvent::release(20, 5)},
         {"de", "sde"}},
        {"a release and a drag still held",
         true,
         {InputEvent::release(20, 10), InputEvent::press(20, 20), InputEvent::moved(20, 5)},
         {"de", "sdh"}},
        {"a release and a click",
         true,
         {InputEvent::release(20, 10), InputEvent::press(30, 20), InputEvent::release(30, 20)},
         {"de", "c"}},
        {"a let-go and a click",
         true,
         {InputEvent::cancelled(), InputEvent::press(30, 20), InputEvent::release(30, 20)},
         {"e", "c"}},
        {"two quick drags",
         false,
         {InputEvent::press(20, 20), InputEvent::moved(20, 5), InputEvent::release(20, 5), InputEvent::press(20, 5),
          InputEvent::moved(20, 20), InputEvent::release(20, 20)},
         {"sde", "sde"}},
        {"three clicks",
         false,
         {InputEvent::press(20, 20), InputEvent::release(20, 20), InputEvent::press(20, 20),
          InputEvent::release(20, 20), InputEvent::press(20, 20), InputEvent::release(20, 20)},
         {"c", "cD", "c"}},
        {"a click and Space twice",
         false,
         {InputEvent::press(20, 20), InputEvent::release(20, 20), InputEvent::key_press(Key::Tab),
          InputEvent::key_press(Key::Space), InputEvent::key_release(Key::Space), InputEvent::key_press(Key::Enter)},
         {"c", "c", "c"}},
        {"movement after a release stays in its frame",
         true,
         {InputEvent::release(20, 10), InputEvent::moved(40, 40), InputEvent::wheel(0, 40), InputEvent::press(20, 20),
          InputEvent::release(20, 20)},
         {"de", "c"}},
    };
    // In the Space case, Tab gives the only control the focus, so Space and then Enter each click
    // it in a frame of its own. In the last case the movement and wheel after the release stay in
    // the first frame, and only the press opens the second.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A wide control, so every point the cases use lies on it.
        Frames f({{Rect::from_corners(10, 0, 200, 40), make_id("slider"), Sense::ClickAndDrag}});
        f.frame({InputEvent::moved(20, 20)});
        if (c.dragging) {
            f.frame({InputEvent::press(20, 20)});
            // The 10-point move from the press is past the drag threshold, so a drag is under way
            // when the case's events arrive.
            ASSERT_TRUE(f.frame({InputEvent::moved(20, 10)})[0].drag_started);
        }
        std::vector<std::string> frames;
        for (const auto& responses : f.ticks(c.events)) frames.push_back(seen(responses[0]));
        EXPECT_EQ(frames, c.frames);
    }
}

TEST(Interaction, DragStartsPastTheThresholdAndCountsTheWholeMovement) {
    Frames f({{BOX, make_id("box"), Sense::ClickAndDrag}});
    f.frame({InputEvent::moved(20, 20)});
    f.frame({InputEvent::press(20, 20)});
    // 3 points from the press: under the threshold, so no drag yet.
    auto small = f.frame({InputEvent::moved(20, 17)});
    EXPECT_FALSE(small[0].dragged);
    // 9 points from the press starts the drag, and the first delta counts all 9, not just this
    // frame's 6.
    auto start = f.frame({InputEvent::moved(20, 11)});
    EXPECT_TRUE(start[0].drag_started);
    EXPECT_TRUE(start[0].dragged);
    EXPECT_EQ(start[0].drag_delta, (Vec2{0, -9}));
    // Dragged outside the rectangle still drags, with this frame's movement.
    auto on = f.frame({InputEvent::moved(20, 4)});
    EXPECT_FALSE(on[0].drag_started);
    EXPECT_TRUE(on[0].dragged);
    // From y 11 to 4 is this frame's 7, with the pointer now above BOX's top edge at 10.
    EXPECT_EQ(on[0].drag_delta, (Vec2{0, -7}));
    ASSERT_TRUE(on[0].interact_pointer_pos.has_value());
    auto still = f.frame();
    EXPECT_TRUE(still[0].dragged);
    EXPECT_EQ(still[0].drag_delta, (Vec2{0, 0}));
    auto stop = f.frame({InputEvent::release(20, 4)});
    EXPECT_TRUE(stop[0].drag_stopped);
    EXPECT_TRUE(stop[0].dragged) << "up to the release";
    EXPECT_EQ(stop[0].drag_delta, (Vec2{0, 0}));
    // A drag's release is never a click.
    EXPECT_FALSE(stop[0].clicked);
    auto after = f.frame();
    EXPECT_FALSE(after[0].dragged);
    EXPECT_FALSE(after[0].drag_stopped);
}

// A frame takes every event since the last one, so a quick drag may move and
// end in one frame, or even begin there too: it is dragged up to where it was
// released, then stops. A button let go without a release (the window was
// hidden) stops a drag where it was, and is never a click.
TEST(Interaction, AFramesMovementAndReleaseAreTakenInOrder) {
    struct Case {
        const char* what;
        std::vector<std::vector<InputEvent>> before;  // frames after the press
        std::vector<InputEvent> last;
        bool started, dragged, stopped;
        Vec2 delta;
        std::optional<Vec2> at;
    };
    // Deltas count from the drag's last position: 10 → 2 gives -8. When the drag begins in the
    // same frame, the press at 20 to 5 gives -15. A move after the release is left out of both
    // delta and position. In the let-go case the position (20, 2) is still reported, yet the frame
    // shows no drag movement.
    const Case cases[] = {
        {"moved and released in one frame",
         {{InputEvent::moved(20, 10)}},
         {InputEvent::moved(20, 2), InputEvent::release(20, 2)},
         false,
         true,
         true,
         {0, -8},
         Vec2{20, 2}},
        {"released, then moved on in the same frame",
         {{InputEvent::moved(20, 10)}},
         {InputEvent::moved(20, 5), InputEvent::release(20, 5), InputEvent::moved(30, 30)},
         false,
         true,
         true,
         {0, -5},
         Vec2{20, 5}},
        {"begun and ended in one frame",
         {},
         {InputEvent::moved(20, 5), InputEvent::release(20, 5)},
         true,
         true,
         true,
         {0, -15},
         Vec2{20, 5}},
        {"released where it was pressed after a drag",
         {{InputEvent::moved(20, 10)}},
         {InputEvent::moved(20, 20), InputEvent::release(20, 20)},
         false,
         true,
         true,
         {0, 10},
         Vec2{20, 20}},
        {"let go without a release during a drag",
         {{InputEvent::moved(20, 10)}},
         {InputEvent::moved(20, 2), InputEvent::cancelled()},
         false,
         false,
         true,
         {0, 0},
         Vec2{20, 2}},
        {"let go without a release before any drag", {}, {InputEvent::cancelled()}, false, false, false, {0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Frames f({{BOX, make_id("box"), Sense::ClickAndDrag}});
        f.frame({InputEvent::moved(20, 20)});
        f.frame({InputEvent::press(20, 20)});
        for (const auto& events : c.before) f.frame(events);
        const auto r = f.frame(c.last);
        EXPECT_EQ(r[0].drag_started, c.started);
        EXPECT_EQ(r[0].dragged, c.dragged);
        EXPECT_EQ(r[0].drag_stopped, c.stopped);
        EXPECT_FALSE(r[0].clicked);
        EXPECT_EQ(r[0].drag_delta, c.delta);
        EXPECT_EQ(r[0].interact_pointer_pos, c.at);
        EXPECT_FALSE(f.frame()[0].is_pointer_button_down_on) << "the button is up afterwards";
    }
}

TEST(Interaction, ClickSenseNeverDrags) {
    Frames f({{BOX, make_id("box"), Sense::Click}});
    f.frame({InputEvent::moved(20, 20)});
    f.frame({InputEvent::press(20, 20)});
    // 20 points, more than the 9 that start a drag above, still only holds a Click control.
    auto moved = f.frame({InputEvent::moved(40, 20)});
    EXPECT_FALSE(moved[0].drag_started);
    EXPECT_FALSE(moved[0].dragged);
    EXPECT_TRUE(moved[0].is_pointer_button_down_on);
}

TEST(Interaction, TheLaterRegisteredRectangleIsOnTop) {
    const Id under = make_id("under"), over = make_id("over");
    // Both rectangles hold (50, 50); the second, registered later, takes the hover and the click.
    Frames f({{Rect::from_corners(0, 0, 100, 100), under, Sense::ClickAndDrag},
              {Rect::from_corners(40, 40, 60, 60), over, Sense::Click}});
    f.frame({InputEvent::moved(50, 50)});
    auto r = f.frame();
    EXPECT_FALSE(r[0].hovered);
    EXPECT_TRUE(r[1].hovered);
    f.frame({InputEvent::press(50, 50)});
    r = f.frame({InputEvent::release(50, 50)});
    EXPECT_FALSE(r[0].clicked);
    EXPECT_TRUE(r[1].clicked);
    // Outside the upper one the lower one is hovered.
    r = f.frame({InputEvent::moved(10, 10)});
    EXPECT_TRUE(r[0].hovered);
    EXPECT_FALSE(r[1].hovered);
}

TEST(Interaction, WhileHeldOnlyThePressedControlIsHovered) {
    const Id a = make_id("a"), b = make_id("b");
    Frames f({{Rect::from_corners(0, 0, 20, 20), a, Sense::ClickAndDrag},
              {Rect::from_corners(30, 0, 50, 20), b, Sense::Click}});
    f.frame({InputEvent::moved(10, 10)});
    f.frame({InputEvent::press(10, 10)});
    // The pointer now lies over b, but a keeps it while held: a drags and b is not hovered.
    // Releasing over b does not click it, and b is hovered one frame after the release.
    auto r = f.frame({InputEvent::moved(40, 10)});
    EXPECT_FALSE(r[0].hovered);  // pointer outside it
    EXPECT_FALSE(r[1].hovered);  // not the pressed one
    EXPECT_TRUE(r[0].dragged);
    r = f.frame({InputEvent::release(40, 10)});
    EXPECT_FALSE(r[1].clicked);
    r = f.frame();
    EXPECT_TRUE(r[1].hovered);
}

TEST(Interaction, WheelDistanceIsTheSumOfTheFrame) {
    Frames f({{BOX, make_id("box"), Sense::Hover}});
    // Wheel steps of (0, 40) and (3, -10) in one frame sum to (3, 30), and the sum is kept until
    // the next frame begins.
    f.frame({InputEvent::moved(20, 20), InputEvent::wheel(0, 40), InputEvent::wheel(3, -10)});
    EXPECT_EQ(f.in.raw_scroll_delta(), (Vec2{3, 30}));  // still readable after the frame
    f.frame();
    EXPECT_EQ(f.in.raw_scroll_delta(), (Vec2{0, 0}));
}

TEST(Interaction, HoverTimeCountsFromWhenTheControlCameUnderThePointer) {
    const Id id = make_id("box");
    Frames f({{BOX, id, Sense::Hover}});
    f.frame({InputEvent::moved(20, 20)});
    // Counted from the first frame that knows the control is under the pointer.
    f.frame({}, 0.2);
    // Frames run at 0.015 (the move), 0.215 and 0.615, so 0.4 is 0.615 - 0.215, counted from the
    // second frame.
    f.frame({}, 0.4);
    EXPECT_NEAR(f.in.hovered_for(id), 0.4, 1e-9);
    // The pointer leaving the window zeroes the hover time.
    f.frame({InputEvent::left()});
    EXPECT_EQ(f.in.hovered_for(id), 0.0);
}

// Three clickable controls with a hover-only one between them.
struct FocusFrames : Frames {
    FocusFrames()
        : Frames({{Rect::from_corners(0, 0, 20, 20), make_id("a"), Sense::Click},
                  {Rect::from_corners(30, 0, 50, 20), make_id("label"), Sense::Hover},
                  {Rect::from_corners(60, 0, 80, 20), make_id("b"), Sense::ClickAndDrag},
                  {Rect::from_corners(90, 0, 110, 20), make_id("c"), Sense::Click}}) {
        frame();  // the controls are known from the next frame on
    }
    // Which control has the focus after a frame with these events, -1 for none.
    int focused_after(std::vector<InputEvent> events) {
        const auto r = frame(std::move(events));
        for (std::size_t i = 0; i < r.size(); ++i)
            if (r[i].has_focus) return static_cast<int>(i);
        return -1;
    }
};

TEST(Interaction, TabMovesTheFocusAcrossClickableControlsOnly) {
    const InputEvent tab = InputEvent::key_press(qb::fw::Key::Tab);
    // Tab with the first modifier set, the test's backwards step.
    const InputEvent back = InputEvent::key_press(qb::fw::Key::Tab, qb::fw::Modifiers{true, false, false});
    FocusFrames f;
    EXPECT_EQ(f.focused_after({}), -1) << "nothing has the focus until the keyboard gives it";
    EXPECT_EQ(f.focused_after({tab}), 0);
    EXPECT_EQ(f.focused_after({tab}), 2) << "the hover-only label is skipped";
    EXPECT_EQ(f.focused_after({tab}), 3);
    EXPECT_EQ(f.focused_after({tab}), 0) << "wraps around";
    EXPECT_EQ(f.focused_after({back}), 3);
    // Both steps land in one frame: 3 back to 2, then past the label to 0.
    EXPECT_EQ(f.focused_after({back, back}), 0);
    EXPECT_EQ(f.focused_after({InputEvent::key_release(qb::fw::Key::Tab)}), 0);

    FocusFrames g;
    EXPECT_EQ(g.focused_after({back}), 3) << "backwards from nothing starts at the last";
}

TEST(Interaction, SpaceOrEnterClicksTheFocusedControlWithoutAPointerPosition) {
    using qb::fw::Key;
    FocusFrames f;
    // Two Tabs in one frame move the focus from nothing to a, then past the label to b at index 2.
    f.frame({InputEvent::key_press(Key::Tab), InputEvent::key_press(Key::Tab)});  // b
    for (const Key key : {Key::Space, Key::Enter}) {
        auto r = f.frame({InputEvent::key_press(key)});
        EXPECT_FALSE(r[0].clicked);
        EXPECT_TRUE(r[2].clicked);
        EXPECT_FALSE(r[2].double_clicked);
        EXPECT_FALSE(r[2].interact_pointer_pos.has_value());
        // Held until the keyboard repeats it: still one click.
        r = f.frame({InputEvent::key_press(key, {}, true), InputEvent::key_press(key, {}, true)});
        EXPECT_FALSE(r[2].clicked);
        r = f.frame({InputEvent::key_release(key)});
        EXPECT_FALSE(r[2].clicked);
        EXPECT_TRUE(r[2].has_focus);
    }
    EXPECT_TRUE(f.in.focused_rect() == std::nullopt) << "asked outside a frame";
}

TEST(Interaction, TheFocusGoesWithEscapeAPressOrTheWindowLosingTheKeyboard) {
    const InputEvent tab = InputEvent::key_press(qb::fw::Key::Tab);
    // Escape, a click at (200, 200) outside every control, and the window losing the keyboard each
    // clear the focus.
    const std::vector<InputEvent> takers[] = {
        {InputEvent::key_press(qb::fw::Key::Escape)},
        {InputEvent::press(200, 200), InputEvent::release(200, 200)},
        {InputEvent::focus_lost()},
    };
    for (const auto& taker : takers) {
        FocusFrames f;
        ASSERT_EQ(f.focused_after({tab}), 0);
        EXPECT_EQ(f.focused_after(taker), -1);
        const auto r = f.frame({InputEvent::key_press(qb::fw::Key::Space)});
        EXPECT_FALSE(r[0].clicked) << "Space without a focused control does nothing";
        EXPECT_EQ(f.focused_after({tab}), 0) << "and Tab starts again from the first";
    }
}

TEST(Interaction, IdsFromTextsAndPairsAreStableAndDistinct) {
    // Equal texts give equal ids, and a pair differs when either part differs. Even the empty text
    // gives a nonzero id.
    EXPECT_EQ(make_id("fine"), make_id("fine"));
    EXPECT_NE(make_id("fine"), make_id("low-cut"));
    EXPECT_EQ(make_id("input", "L"), make_id("input", "L"));
    EXPECT_NE(make_id("input", "L"), make_id("input", "R"));
    EXPECT_NE(make_id("input", "L"), make_id("mode", "L"));
    EXPECT_NE(make_id(""), 0u);
}

}  // namespace
