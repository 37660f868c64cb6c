// The DROP card, the fine row, the mix slider, the tone rows and the
// footswitch as a user drives them: pointer and wheel input on offscreen
// frames, and the exact gestures each sends to the host.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "editor/sections/drop_knob.h"
#include "editor/widgets/glow_disc.h"
#include "editor/widgets/palette.h"
#include "editor/widgets/wheel_steps.h"
#include "editor_instance.h"
#include "platform/gl/opengl.h"

using namespace qb;
using testsupport::pixel_at;
using testsupport::RecordingContext;
using testsupport::Rgba;
using Call = RecordingContext::Call;
using fw::InputEvent;
using testsupport::rgba;
using testsupport::W;

namespace {

// Angles are measured with y pointing down the screen, so PI / 2 is straight down and -PI / 2 is
// straight up.
constexpr float PI = std::numbers::pi_v<float>;

using Frame = std::vector<InputEvent>;

// A point at the radius and angle around the knob's centre.
gui::Vec2 around_knob(float radius, float angle) {
    // The knob's centre is (360, 220) in editor coordinates.
    return {360.0f + radius * std::cos(angle), 220.0f + radius * std::sin(angle)};
}

// A click first moves the pointer there, so the control is hovered before the press arrives in the
// same frame.
Frame click(gui::Vec2 p) {
    return {InputEvent::moved(p.x, p.y), InputEvent::press(p.x, p.y), InputEvent::release(p.x, p.y)};
}
// A press also moves the pointer first. The move, release and wheel helpers below build
// single-purpose frames the same way, and wheel scrolls vertically by dy after moving.
Frame press(gui::Vec2 p) { return {InputEvent::moved(p.x, p.y), InputEvent::press(p.x, p.y)}; }
Frame move(gui::Vec2 p) { return {InputEvent::moved(p.x, p.y)}; }
Frame release(gui::Vec2 p) { return {InputEvent::release(p.x, p.y)}; }
Frame wheel(gui::Vec2 p, float dy) { return {InputEvent::moved(p.x, p.y), InputEvent::wheel(0.0f, dy)}; }

// Centres of the controls.
constexpr gui::Vec2 FINE_BOX{360.0f, 340.0f};
// The fine row's one-cent buttons sit 39 points to either side of its box.
constexpr gui::Vec2 FINE_DOWN{321.0f, 340.0f};
constexpr gui::Vec2 FINE_UP{399.0f, 340.0f};
// Where the mix slider reads 0.5. The cases place 0.125 every 21 points (611 gives 0.625, 632
// gives 0.75), so the span runs from 506 to 674.
constexpr gui::Vec2 MIX_AT_HALF{590.0f, 140.0f};
constexpr gui::Vec2 FORMANT{600.0f, 212.0f};
constexpr gui::Vec2 LOW_CUT{600.0f, 248.0f};
constexpr gui::Vec2 SWITCH{590.0f, 328.0f};

// Position labels sit on radius 88, at the same angle as the knob position they select.
gui::Vec2 label_of(int k) { return around_knob(88.0f, drop_index_angle(k)); }

// What one run leaves behind: the host calls in order, the unspent wheel scroll, the cursor asked
// for last, and the final frame's pixels.
struct Outcome {
    std::vector<Call> calls;
    float wheel_remainder = 0.0f;
    fw::CursorIcon cursor = fw::CursorIcon::Default;
    std::vector<std::uint8_t> pixels;
};

// Opens a new editor on parameters set by `setup`, runs one frame without
// input (so every control is registered for the pointer), then one frame per
// entry 15 ms apart.
Outcome run(const std::function<void(DownTunerParams&)>& setup, const std::vector<Frame>& frames) {
    // A new instance for every run, so no gesture, focus or wheel remainder carries over between
    // cases.
    testsupport::EditorInstance inst;
    setup(*inst.params);
    auto win = inst.open();
    // ADD_FAILURE rather than ASSERT, because this function returns a value. The caller then sees
    // an empty outcome.
    if (!win) {
        ADD_FAILURE() << "no offscreen window";
        return {};
    }
    double t = 0.0;
    // The first frame has no input, so the next frame's pointer finds every control already
    // registered.
    win->frame({}, t);
    // Frames are 15 ms apart, which also decides which pair of clicks counts as a double-click.
    for (const Frame& f : frames) win->frame(f, t += 0.015);
    return {inst.context->calls, inst.ui().wheel_remainder, win->cursor(), win->read_rgba()};
}

// Flattens calls as "what param [value];" for the failure message. Only "value" calls print a
// value.
std::string describe(const std::vector<Call>& calls) {
    std::ostringstream s;
    for (const Call& c : calls) {
        s << c.what << ' ' << c.param;
        if (c.what == "value") s << ' ' << c.value;
        s << "; ";
    }
    return s.str();
}

// Names and parameters must match exactly. Values may differ by less than 1e-5, since normalized
// values such as 1/7 come out of different arithmetic.
void expect_calls(const std::vector<Call>& got, const std::vector<Call>& want) {
    bool same = got.size() == want.size();
    for (std::size_t i = 0; same && i < got.size(); ++i)
        same = got[i].what == want[i].what && got[i].param == want[i].param &&
               std::fabs(got[i].value - want[i].value) < 1e-5f;
    EXPECT_TRUE(same) << "got  " << describe(got) << "\nwant " << describe(want);
}

// A whole gesture: begin, one value call per entry, then end. With no values it is a gesture that
// changes nothing, as when clicking the position already selected.
std::vector<Call> edit(const char* param, std::vector<float> values) {
    std::vector<Call> calls{{"begin", param}};
    for (const float v : values) calls.push_back({"value", param, v});
    calls.push_back({"end", param});
    return calls;
}

// Concatenates gestures, so a case can expect several in sequence.
std::vector<Call> operator+(std::vector<Call> a, const std::vector<Call>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Drop is set as its plain index 0 to 7. The host then sees it normalized as k / 7, so OCT at 7 is
// 1.0.
auto drop_at(int k) {
    return [k](DownTunerParams& p) { p.drop.set_value(static_cast<float>(k)); };
}

// Only the pointer's angle counts. The gap at the bottom is split at straight down: just right of
// it goes to the end position (7), just left to the start (0).
TEST(DropKnob, ThePointersAngleSelectsAPositionAndTheGapSplitsAtStraightDown) {
    struct Case {
        const char* where;
        float angle;
        std::int32_t index;
    };
    const Case cases[] = {
        {"left", PI, 1},
        {"right", 0.0f, 6},
        {"up and left at 45 degrees", -3.0f * PI / 4.0f, 2},
        {"gap, just right of straight down", PI / 2.0f - 0.05f, 7},
        {"gap, just left of straight down", PI / 2.0f + 0.05f, 0},
        {"the start angle", 3.0f * PI / 4.0f, 0},
        {"the end angle", PI / 4.0f, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(drop_index_at(around_knob(30.0f, c.angle)), c.index) << c.where;
        // Distance does not matter: far outside the knob too.
        EXPECT_EQ(drop_index_at(around_knob(400.0f, c.angle)), c.index) << c.where << ", far out";
    }
}

// A step is 40 points, and both axes add up. 25 then 25 makes 50: one step with 10 left. -20 and
// -30 make -50: minus one step with -10 left. A huge scroll clamps to the int32 maximum, and NaN
// gives no step and resets the remainder to zero.
TEST(WheelSteps, WholeStepsTowardZeroWithTheRestKeptWithItsSign) {
    float rest = 0.0f;
    EXPECT_EQ(wheel_steps({0.0f, 25.0f}, rest), 0);
    EXPECT_EQ(wheel_steps({0.0f, 25.0f}, rest), 1);
    EXPECT_FLOAT_EQ(rest, 10.0f);
    rest = 0.0f;
    EXPECT_EQ(wheel_steps({-20.0f, -30.0f}, rest), -1);
    EXPECT_FLOAT_EQ(rest, -10.0f);
    EXPECT_EQ(wheel_steps({0.0f, 1e30f}, rest), std::numeric_limits<std::int32_t>::max());
    rest = 0.0f;
    EXPECT_EQ(wheel_steps({0.0f, std::numeric_limits<float>::quiet_NaN()}, rest), 0);
    EXPECT_EQ(rest, 0.0f) << "a non-number must not stay in the remainder";
}

// Examples of the grey the level selects, always with blue 8 above red and green and fully opaque.
// NaN gives the same grey as level 0, (40, 40, 48).
TEST(GlowColour, GreyFromLevelWithNonNumbersAsZero) {
    const auto rgb = [](gui::Colour c) { return Rgba{c.r, c.g, c.b, c.a}; };
    EXPECT_EQ(rgb(glow_colour(0.5f)), (Rgba{127, 127, 135, 255}));
    EXPECT_EQ(rgb(glow_colour(0.54f)), (Rgba{134, 134, 142, 255}));
    EXPECT_EQ(rgb(glow_colour(2.0f)), (Rgba{214, 214, 222, 255}));
    EXPECT_EQ(rgb(glow_colour(std::numeric_limits<float>::quiet_NaN())), (Rgba{40, 40, 48, 255}));
}

// One user scenario: how the parameters start, the frames after the empty first one, and the exact
// host calls expected.
struct GestureCase {
    const char* what;
    std::function<void(DownTunerParams&)> setup;
    std::vector<Frame> frames;
    std::vector<Call> expected;
};

// The case's name goes into the trace so a failure in a table says which row it came from.
void check(const GestureCase& c) {
    SCOPED_TRACE(c.what);
    expect_calls(run(c.setup, c.frames).calls, c.expected);
}

TEST(DropKnob, PointerActionsSendWholeGesturesAndOnlyValuesThatChangeTheIndex) {
    // Radius 40 at position 1, the one labelled -2, between the knob's centre and its labels.
    const gui::Vec2 left = around_knob(40.0f, drop_index_angle(1));  // -2
    // Only index changes are sent. A drag that rests in -3 for several frames sends 2/7 once, and
    // wheel steps queued before the host applies any each build on the value already sent.
    const GestureCase cases[] = {
        {"click on -2 at -1", drop_at(0), {click(left)}, edit("drop", {1.0f / 7.0f})},
        {"click on the selected position", drop_at(1), {click(left)}, edit("drop", {})},
        {"label -3", drop_at(0), {click(label_of(2))}, edit("drop", {2.0f / 7.0f})},
        {"label OCT", drop_at(0), {click(label_of(7))}, edit("drop", {1.0f})},
        {"the selected label", drop_at(7), {click(label_of(7))}, edit("drop", {})},
        {"drag within one position",
         drop_at(1),
         {press(left), move(around_knob(40.0f, drop_index_angle(1) + 0.2f)),
          move(around_knob(45.0f, drop_index_angle(1) - 0.25f)),
          release(around_knob(45.0f, drop_index_angle(1) - 0.25f))},
         edit("drop", {})},
        {"drag from -2 across into -3, resting there",
         drop_at(1),
         {press(left), move(around_knob(40.0f, PI + 0.3f)), move(around_knob(40.0f, -3.0f * PI / 4.0f)),
          move(around_knob(50.0f, -3.0f * PI / 4.0f)), move(around_knob(50.0f, -3.0f * PI / 4.0f)),
          release(around_knob(50.0f, -3.0f * PI / 4.0f))},
         edit("drop", {2.0f / 7.0f})},
        {"drag beyond the knob and through the gap",
         drop_at(0),
         {press(around_knob(40.0f, 3.0f * PI / 4.0f)), move(around_knob(100.0f, PI / 2.0f + 0.1f)),
          move(around_knob(100.0f, PI / 2.0f - 0.1f)), release(around_knob(100.0f, PI / 2.0f - 0.1f))},
         edit("drop", {1.0f})},
        {"wheel 25 and 25 points", drop_at(0), {wheel(left, 25.0f), wheel(left, 25.0f)}, edit("drop", {1.0f / 7.0f})},
        {"wheel down one step", drop_at(3), {wheel(left, -40.0f)}, edit("drop", {2.0f / 7.0f})},
        {"wheel up at OCT", drop_at(7), {wheel(left, 40.0f)}, edit("drop", {})},
        {"three wheel steps before the first arrives",
         drop_at(0),
         {wheel(left, 40.0f), wheel(left, 40.0f), wheel(left, 40.0f)},
         edit("drop", {1.0f / 7.0f}) + edit("drop", {2.0f / 7.0f}) + edit("drop", {3.0f / 7.0f})},
        {"pointer resting on the knob", drop_at(0), {move(left), move(left)}, {}},
    };
    // Each case runs in its own editor through check.
    for (const GestureCase& c : cases) check(c);
}

// Scroll left unspent on the knob stays with the UI. 30 points on the knob plus 10 on the mix
// slider make one 40-point step there (0.5 to 0.52), with nothing left over.
TEST(DropKnob, TheWheelsRemainderIsKeptAndSpentByTheNextControl) {
    Outcome r = run(drop_at(0), {wheel(around_knob(30.0f, PI), -50.0f)});
    EXPECT_FLOAT_EQ(r.wheel_remainder, -10.0f);
    r = run([](DownTunerParams& p) { p.mix.set_value(0.5f); },
            {wheel(around_knob(30.0f, PI), 30.0f), wheel(MIX_AT_HALF, 10.0f)});
    expect_calls(r.calls, edit("mix", {0.52f}));
    EXPECT_FLOAT_EQ(r.wheel_remainder, 0.0f);
}

TEST(FineRow, DragWheelDoubleClickAndOneCentButtons) {
    // Fine is -50 to +50 cents, normalized as (c + 50) / 100, so 0 cents is 0.5.
    const auto cents = [](float c) { return (c + 50.0f) / 100.0f; };
    const auto fine_at = [](float c) { return [c](DownTunerParams& p) { p.fine.set_value(c); }; };
    // Each drag case uses 15 points of vertical travel per 10 cents. Dragging 150 points down from
    // +50 clamps at -50 (normalized 0), and it is sent again as the drag goes on.
    const gui::Vec2 up15{FINE_BOX.x, FINE_BOX.y - 15.0f};
    // "< from 0.4 cents" lands on -1, not -0.6: the button steps from the rounded value. A single
    // click changes nothing, while a double-click resets to 0 cents (0.5).
    const GestureCase cases[] = {
        {"15 points up", fine_at(0.0f), {press(FINE_BOX), move(up15), release(up15)}, edit("fine", {cents(10.0f)})},
        {"a frame without vertical movement sends nothing",
         fine_at(0.0f),
         {press(FINE_BOX), move(up15), move({up15.x + 5.0f, up15.y}), release({up15.x + 5.0f, up15.y})},
         edit("fine", {cents(10.0f)})},
        // The host has not applied the first value when the second frame
        // moves: the drag builds on what it sent, not on what it reads.
        {"a drag over frames adds up before the host applies it",
         fine_at(0.0f),
         {press(FINE_BOX), move(up15), move({FINE_BOX.x, FINE_BOX.y - 30.0f}), move({FINE_BOX.x, FINE_BOX.y - 45.0f}),
          release({FINE_BOX.x, FINE_BOX.y - 45.0f})},
         edit("fine", {cents(10.0f), cents(20.0f), cents(30.0f)})},
        {"150 down from +50 and on",
         fine_at(50.0f),
         {press(FINE_BOX), move({FINE_BOX.x, FINE_BOX.y + 150.0f}), move({FINE_BOX.x, FINE_BOX.y + 160.0f}),
          release({FINE_BOX.x, FINE_BOX.y + 160.0f})},
         edit("fine", {0.0f, 0.0f})},
        {"a single click", fine_at(12.0f), {click(FINE_BOX)}, {}},
        {"a double-click", fine_at(12.0f), {click(FINE_BOX), click(FINE_BOX)}, edit("fine", {0.5f})},
        {"one wheel step", fine_at(0.0f), {wheel(FINE_BOX, 40.0f)}, edit("fine", {cents(1.0f)})},
        {"39 points of scroll", fine_at(0.0f), {wheel(FINE_BOX, 39.0f)}, {}},
        {"> at +50", fine_at(50.0f), {click(FINE_UP)}, edit("fine", {1.0f})},
        {"< from 0.4 cents", fine_at(0.4f), {click(FINE_DOWN)}, edit("fine", {cents(-1.0f)})},
        {"< twice before the first arrives",
         fine_at(0.0f),
         {click(FINE_DOWN), move(FINE_DOWN), click(FINE_DOWN)},
         edit("fine", {cents(-1.0f)}) + edit("fine", {cents(-2.0f)})},
    };
    // Each case runs in its own editor through check.
    for (const GestureCase& c : cases) check(c);
}

TEST(MixSlider, ClicksDragsWheelAndDoubleClick) {
    // Mix runs from 0 to 1. A wheel step is 0.02, and a step at the top still sends a gesture with
    // the clamped 1.0.
    const auto mix_at = [](float v) { return [v](DownTunerParams& p) { p.mix.set_value(v); }; };
    const GestureCase cases[] = {
        {"click at 590", mix_at(1.0f), {click(MIX_AT_HALF)}, edit("mix", {0.5f})},
        {"click left of the span", mix_at(1.0f), {click({500.0f, 140.0f})}, edit("mix", {0.0f})},
        {"double-click: to the pointer, then back to 100 %",
         mix_at(0.2f),
         {click(MIX_AT_HALF), click(MIX_AT_HALF)},
         edit("mix", {0.5f}) + edit("mix", {1.0f})},
        // The editor hands the drag's value over every frame; the host side
        // sends a value its gesture has just sent no second time.
        {"a drag sends in every frame, resting too",
         mix_at(1.0f),
         {press(MIX_AT_HALF), move({632.0f, 140.0f}), move({632.0f, 140.0f}), release({632.0f, 140.0f})},
         edit("mix", {0.75f, 0.75f, 0.75f})},
        // A frame takes the events since the last one: a quick drag's last
        // movement comes with its release, and the slider ends where the
        // pointer was let go.
        {"a quick drag ends where it was released",
         mix_at(1.0f),
         {press(MIX_AT_HALF),
          move({611.0f, 140.0f}),
          {InputEvent::moved(632.0f, 140.0f), InputEvent::release(632.0f, 140.0f)}},
         edit("mix", {0.625f, 0.75f})},
        {"a drag begun and released within one frame",
         mix_at(1.0f),
         {press(MIX_AT_HALF), {InputEvent::moved(632.0f, 140.0f), InputEvent::release(632.0f, 140.0f)}},
         edit("mix", {0.75f})},
        {"one wheel step", mix_at(0.5f), {wheel(MIX_AT_HALF, 40.0f)}, edit("mix", {0.52f})},
        {"a step up at 100 %", mix_at(1.0f), {wheel(MIX_AT_HALF, 40.0f)}, edit("mix", {1.0f})},
    };
    // Each case runs in its own editor through check.
    for (const GestureCase& c : cases) check(c);
}

// A busy host hands one frame several of the user's actions on the slider;
// each still reaches the host as a gesture of its own, and two clicks at two
// places are two clicks, not a reset.
TEST(MixSlider, ActionsThatReachOneFrameStayApart) {
    // Mix runs from 0 to 1, and these cases expect a double-click to send 1.0.
    const auto mix_at = [](float v) { return [v](DownTunerParams& p) { p.mix.set_value(v); }; };
    // Points on the slider for 0.625, 0.75 and 0.875, each 21 points further right.
    const gui::Vec2 at_625{611.0f, 140.0f}, at_75{632.0f, 140.0f}, at_875{653.0f, 140.0f};
    // Merges several actions into one frame's events, the way a busy host delivers them. Each case
    // then ends with an empty frame.
    const auto joined = [](std::vector<Frame> parts) {
        Frame all;
        for (const Frame& f : parts) all.insert(all.end(), f.begin(), f.end());
        return all;
    };
    // A drag's release frame repeats its last value (0.625 twice), then the next action starts its
    // own gesture rather than joining the first.
    const GestureCase cases[] = {
        {"a drag's release and a whole quick drag",
         mix_at(1.0f),
         {press(MIX_AT_HALF), move(at_625), joined({release(at_625), press(at_75), move(at_875), release(at_875)}), {}},
         edit("mix", {0.625f, 0.625f}) + edit("mix", {0.875f})},
        {"a drag's release and a click",
         mix_at(1.0f),
         {press(MIX_AT_HALF), move(at_625), joined({release(at_625), click(at_875)}), {}},
         edit("mix", {0.625f, 0.625f}) + edit("mix", {0.875f})},
        {"two clicks at two places",
         mix_at(1.0f),
         {joined({click(MIX_AT_HALF), click(at_875)}), {}},
         edit("mix", {0.5f}) + edit("mix", {0.875f})},
        {"a double-click",
         mix_at(0.2f),
         {joined({click(MIX_AT_HALF), click(MIX_AT_HALF)}), {}},
         edit("mix", {0.5f}) + edit("mix", {1.0f})},
    };
    // Each case runs in its own editor through check.
    for (const GestureCase& c : cases) check(c);
}

TEST(ToneRows, FormantLockedInLiveAndLowCutDraggedLikeFine) {
    // Mode 1 is Live, where the formant toggle is locked, so a click sends nothing.
    const auto set = [](int mode, bool formant) {
        return [=](DownTunerParams& p) {
            p.mode.set_value(static_cast<float>(mode));
            p.formant.set_value(formant ? 1.0f : 0.0f);
        };
    };
    const auto low_cut_at = [](float hz) { return [hz](DownTunerParams& p) { p.low_cut.set_value(hz); }; };
    // The normalized value for 120 Hz is read from a fresh parameter set, so the expected low-cut
    // values do not depend on the low-cut mapping. A 15-point drag adds 0.1, a wheel step moves
    // 0.02, and a double-click sends 0.
    const auto probe = DownTunerParams::create();
    probe->low_cut.set_value(120.0f);
    const float n120 = probe->low_cut.normalized();
    const GestureCase cases[] = {
        {"formant off, Studio", set(0, false), {click(FORMANT)}, edit("formant", {1.0f})},
        {"formant on, HQ", set(3, true), {click(FORMANT)}, edit("formant", {0.0f})},
        {"formant in Live", set(1, true), {click(FORMANT)}, {}},
        {"low cut 15 points up",
         low_cut_at(120.0f),
         {press(LOW_CUT), move({LOW_CUT.x, LOW_CUT.y - 15.0f}), release({LOW_CUT.x, LOW_CUT.y - 15.0f})},
         edit("low_cut", {n120 + 0.1f})},
        {"low cut double-click", low_cut_at(120.0f), {click(LOW_CUT), click(LOW_CUT)}, edit("low_cut", {0.0f})},
        {"low cut wheel", low_cut_at(120.0f), {wheel(LOW_CUT, -40.0f)}, edit("low_cut", {n120 - 0.02f})},
    };
    // Each case runs in its own editor through check.
    for (const GestureCase& c : cases) check(c);
}

TEST(Footswitch, AClickSendsTheOppositeOfTheFramesState) {
    const auto engaged = [](bool on) { return [on](DownTunerParams& p) { p.engaged.set_value(on ? 1.0f : 0.0f); }; };
    // The footswitch sends the opposite of what the frame saw engaged as.
    check({"engaged", engaged(true), {click(SWITCH)}, edit("engaged", {0.0f})});
    check({"bypassed", engaged(false), {click(SWITCH)}, edit("engaged", {1.0f})});
    // A press with no release sends nothing: the switch acts only on release.
    check({"pressed, not released", engaged(true), {press(SWITCH), move(SWITCH)}, {}});
}

TEST(Controls, EachControlAsksForItsCursorWhileHovered) {
    const std::pair<gui::Vec2, fw::CursorIcon> cases[] = {
        {around_knob(30.0f, PI), fw::CursorIcon::Grab},  {label_of(3), fw::CursorIcon::PointingHand},
        {FINE_BOX, fw::CursorIcon::ResizeVertical},      {FINE_UP, fw::CursorIcon::PointingHand},
        {MIX_AT_HALF, fw::CursorIcon::ResizeHorizontal}, {FORMANT, fw::CursorIcon::PointingHand},
        {LOW_CUT, fw::CursorIcon::ResizeVertical},       {SWITCH, fw::CursorIcon::PointingHand},
    };
    // Each control is hovered in its own editor, and the cursor asked for last is the one checked.
    for (const auto& [p, cursor] : cases)
        EXPECT_EQ(run([](DownTunerParams&) {}, {move(p)}).cursor, cursor) << p.x << "," << p.y;
    const auto live = [](DownTunerParams& p) { p.mode.set_value(1.0f); };
    // Formant locked in Live gets the default cursor instead of the pointing hand.
    EXPECT_EQ(run(live, {move(FORMANT)}).cursor, fw::CursorIcon::Default) << "the locked formant row";
}

TEST(Controls, TheKnobPointsAtItsPositionInTheAccent) {
    for (const int k : {0, 3, 7}) {
        SCOPED_TRACE(k);
        // A single empty frame after the first draws the knob at position k.
        const Outcome r = run(drop_at(k), {{}});
        // Writes the frame out only when the test run asks for images.
        testsupport::save_png_if_asked("drop_" + std::to_string(k), r.pixels, W, 424);
        for (const int j : {0, 3, 7}) {
            // Radius 47.5 along each position's angle lies on the knob's pointer. Only the
            // selected position there may be the exact accent colour.
            const gui::Vec2 p = around_knob(47.5f, drop_index_angle(j));
            const Rgba px = pixel_at(r.pixels, W, static_cast<std::uint32_t>(p.x), static_cast<std::uint32_t>(p.y));
            EXPECT_EQ(px == rgba(ACCENT), j == k) << "position " << j << ": " << px;
        }
    }
}

TEST(Controls, TheFootswitchGlowsAndIsRingedInTheAccentWhileEngaged) {
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "engaged" : "bypassed");
        const Outcome r = run([on](DownTunerParams& p) { p.engaged.set_value(on ? 1.0f : 0.0f); }, {{}});
        // Inside the ring's width on its right and at its top.
        for (const auto& [x, y] : {std::pair{610u, 328u}, std::pair{590u, 307u}}) {
            // Engaged draws the ring in the accent, and bypassed in the grey (58, 54, 68).
            const Rgba ring = pixel_at(r.pixels, W, x, y);
            EXPECT_EQ(ring, on ? rgba(ACCENT) : (Rgba{58, 54, 68, 255})) << ring;
        }
        // Just outside the shadow, above the switch: the red halo or the card.
        const Rgba halo = pixel_at(r.pixels, W, 590, 301);
        // Red exceeding green by more than 10 marks the halo, which must show only while engaged.
        EXPECT_EQ(halo.r > halo.g + 10, on) << halo;
    }
}

// Shift+Tab n times from no focus walks back from the footswitch, the last
// control registered; then Space activates the focused one.
Frame back_tabs_then_space(int n) {
    // All presses arrive in one frame. Shift+Tab from no focus reaches the footswitch first.
    Frame f(static_cast<std::size_t>(n), InputEvent::key_press(fw::Key::Tab, fw::Modifiers{.shift = true}));
    f.push_back(InputEvent::key_press(fw::Key::Space));
    return f;
}

TEST(Controls, KeyboardActivationClicksSwitchesAndButtonsButMovesNoPointerControl) {
    // The counts follow registration order backwards: 1 footswitch, 2 low cut, 3 formant, 4 mix, 5
    // one-cent up, 8 label OCT, 16 the knob. Controls driven only by pointer position send
    // nothing.
    const auto none = [](DownTunerParams&) {};
    const GestureCase cases[] = {
        {"footswitch", none, {back_tabs_then_space(1)}, edit("engaged", {0.0f})},
        {"low cut: a single click does nothing", none, {back_tabs_then_space(2)}, {}},
        {"formant", none, {back_tabs_then_space(3)}, edit("formant", {1.0f})},
        {"mix: no pointer position, no value", none, {back_tabs_then_space(4)}, {}},
        {"one cent up", none, {back_tabs_then_space(5)}, edit("fine", {0.51f})},
        {"label OCT", none, {back_tabs_then_space(8)}, edit("drop", {1.0f})},
        {"knob: no pointer position, no value", none, {back_tabs_then_space(16)}, {}},
    };
    for (const GestureCase& c : cases) check(c);
}

TEST(Controls, RowsShowTheirValueFromTheRoundedOrThresholdedParameter) {
    struct Probe {
        const char* what;
        std::function<void(DownTunerParams&)> setup;
        std::uint32_t x, y;
        Rgba want;
    };
    const Rgba amber{255, 179, 71, 255};
    const Rgba cyan = rgba(CYAN);
    const Rgba track{46, 43, 56, 255};
    const auto fine_at = [](float c) { return [c](DownTunerParams& p) { p.fine.set_value(c); }; };
    const auto low_cut_at = [](float hz) { return [hz](DownTunerParams& p) { p.low_cut.set_value(hz); }; };
    const auto live_with_formant = [](DownTunerParams& p) {
        p.mode.set_value(1.0f);
        p.formant.set_value(1.0f);
    };
    // Each probe reads one pixel after a frame with no input. Fine 0.4 and -0.4 cents show as zero
    // while 0.5 does not, and low cut switches on between 20.5 and 20.6 Hz.
    const Probe probes[] = {
        {"fine 0.4 ct: the quiet outline", fine_at(0.4f), 334, 340, {36, 34, 44, 255}},
        {"fine -0.4 ct: the quiet outline", fine_at(-0.4f), 334, 340, {36, 34, 44, 255}},
        {"fine 0.5 ct: the amber outline over the well", fine_at(0.5f), 334, 340, {206, 144, 59, 255}},
        {"fine +25 ct: bar to 373", fine_at(25.0f), 372, 356, amber},
        {"fine +25 ct: not beyond", fine_at(25.0f), 374, 356, track},
        {"fine -50 ct: bar from 334", fine_at(-50.0f), 336, 356, amber},
        {"low cut 20.5 Hz: off", low_cut_at(20.5f), 579, 248, track},
        {"low cut 20.6 Hz: on", low_cut_at(20.6f), 578, 248, cyan},
        {"low cut 250 Hz: the bar's end", low_cut_at(250.0f), 620, 248, cyan},
        {"formant in Live: grey track", live_with_formant, 530, 212, {42, 39, 51, 255}},
        {"formant in Live: thumb off", live_with_formant, 512, 212, {119, 115, 127, 255}},
        {"formant on elsewhere", [](DownTunerParams& p) { p.formant.set_value(1.0f); }, 526, 212, {233, 233, 238, 255}},
    };
    // Each probe is drawn in its own editor, so only its own setup shapes the pixel read.
    for (const Probe& p : probes) {
        const Outcome r = run(p.setup, {{}});
        EXPECT_EQ(pixel_at(r.pixels, W, p.x, p.y), p.want) << p.what;
    }
}

// An error source that reports every OpenGL check as a lost context.
std::uint32_t lost_context() { return GL_CONTEXT_LOST; }

// A window whose drawing stops (its OpenGL context lost) runs no frame again,
// so no frame would ever see the release of a drag under way: the drag's
// gesture ends as the drawing stops.
TEST(Controls, AWindowThatStopsDrawingInADragEndsItsGesture) {
    testsupport::EditorInstance inst;
    auto win = inst.open();
    ASSERT_TRUE(win);
    win->frame({}, 0.0);
    win->frame(press(MIX_AT_HALF), 0.015);
    win->frame(move({611.0f, 140.0f}), 0.03);
    // From here every OpenGL check reports a lost context.
    win->runner().gl_errors().set_source(lost_context);
    // This frame still delivers its move, 0.75, to the host. Then the gesture is ended, and the
    // release frame after it adds no call.
    win->frame(move({632.0f, 140.0f}), 0.045);
    win->frame(release({632.0f, 140.0f}), 0.06);
    // Reaching the host as "end open gestures" with an empty parameter, the gesture ends with the
    // lost drawing, not with the release.
    expect_calls(inst.context->calls,
                 {{"begin", "mix"}, {"value", "mix", 0.625f}, {"value", "mix", 0.75f}, {"end open gestures", ""}});
}

TEST(Controls, AWindowClosedInADragLeavesNothingForTheNextOneToBuildOn) {
    testsupport::EditorInstance inst;
    auto win = inst.open();
    ASSERT_TRUE(win);
    win->frame({}, 0.0);
    win->frame(press(FINE_BOX), 0.015);
    win->frame(move({FINE_BOX.x, FINE_BOX.y - 15.0f}), 0.03);
    win.reset();  // the host context ends the open gesture as it goes
    // Only calls from the second window are compared below.
    inst.context->calls.clear();

    win = inst.open();
    ASSERT_TRUE(win);
    win->frame({}, 0.0);
    // One wheel step from the parameter's 0 cents gives +1 cent, which is 0.51 normalized.
    win->frame(wheel(FINE_BOX, 40.0f), 0.015);
    // From the parameter's 0 cents, not from the +10 the closed drag sent.
    expect_calls(inst.context->calls, edit("fine", {0.51f}));
}

}  // namespace
