// The top of the window and the left-hand cards, as a user sees and uses
// them: pixel probes on offscreen frames in every mode, the logo's link, and
// the input and mode clicks with the gestures they send.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/product.h"
#include "editor/sections/header.h"
#include "editor/widgets/colour_ops.h"
#include "editor/widgets/palette.h"
#include "editor_instance.h"

using namespace qb;
using testsupport::pixel_at;
using testsupport::RecordingContext;
using testsupport::Rgba;
using Call = RecordingContext::Call;
using testsupport::click_at;
using testsupport::over;
using testsupport::rgba;
using testsupport::W;

namespace {

// A card's gradient at the centre of pixel row y.
Rgba gradient(gui::Colour top, gui::Colour bottom, float y0, float y1, std::uint32_t y) {
    // t is the row centre's fraction of the way from y0 to y1, and it is not clamped. For the MODE
    // card (148 to 368), row 257 gives t = (257.5 - 148) / 220 ≈ 0.498.
    const float t = (static_cast<float>(y) + 0.5f - y0) / (y1 - y0);
    // Each channel is interpolated linearly and rounded to the nearest integer, so top 20 and
    // bottom 14 at t = 0.5 give 17.
    auto ch = [&](int a, int b) { return static_cast<int>(std::round(a + (b - a) * t)); };
    return {ch(top.r, bottom.r), ch(top.g, bottom.g), ch(top.b, bottom.b), 255};
}
// The MODE card's fill runs from row 148 to row 368. Probes in the mode list compare against this
// colour as the ground under the rows' translucent fills.
Rgba mode_card_at(std::uint32_t y) {
    return gradient(gui::Colour::rgb(20, 19, 26), gui::Colour::rgb(14, 13, 18), 148, 368, y);
}

// Only red, green and blue are compared, each within the tolerance, and alpha is ignored. Each
// channel's message repeats the probe's name and both colours, so any failing channel identifies
// the spot.
void expect_near(const Rgba& got, const Rgba& want, int tolerance, const std::string& where) {
    EXPECT_NEAR(got.r, want.r, tolerance) << where << ": " << got << " want " << want;
    EXPECT_NEAR(got.g, want.g, tolerance) << where << ": " << got << " want " << want;
    EXPECT_NEAR(got.b, want.b, tolerance) << where << ": " << got << " want " << want;
}

// The top of each mode's row in the list, by the mode's value.
float row_top(std::int32_t mode) {
    // The list is not in value order. Value 2 (classic) is the top row, value 1 (live) the second,
    // value 0 (studio) the third and value 3 (hq) the last.
    constexpr int row_of_value[] = {2, 1, 0, 3};
    // Rows are 47 pixels apart from 176, so studio (row 2) starts at 176 + 94 = 270.
    return 176.0f + 47.0f * static_cast<float>(row_of_value[mode]);
}

// The second frame of a new editor in the mode (texts are rasterised at
// their sizes from the second frame on); empty when no window opens.
std::vector<std::uint8_t> frame_in_mode(std::int32_t mode) {
    testsupport::EditorInstance inst;
    // The mode is set before the window opens, so both frames are built with it.
    inst.params->mode.set_value(static_cast<float>(mode));
    auto win = inst.open();
    if (!win) return {};
    win->frame({}, 0.0);
    win->frame({}, 0.015);
    return win->read_rgba();
}

TEST(Panel, EveryModeShowsItsColourInTheBadgeTheCardAndItsRow) {
    const char* names[] = {"studio", "live", "classic", "hq"};
    for (std::int32_t mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(names[mode]);
        const auto px = frame_in_mode(mode);
        ASSERT_FALSE(px.empty());
        // Frames are W wide and 424 tall, matching the size passed for the saved picture.
        testsupport::save_png_if_asked(std::string("panel_") + names[mode], px, W, 424);
        // MODE_COLOURS is indexed by the mode's value, not by its row in the list.
        const gui::Colour c = MODE_COLOURS[static_cast<std::size_t>(mode)];

        // The badge's translucent fill over the background, its right end at 706.
        expect_near(pixel_at(px, W, 702, 24), over(scaled_by(c, 0.08f), Rgba{11, 10, 16, 255}), 2, "badge fill");
        // Tolerance 0 one column past the badge's end pins that end: any badge ink at 708 fails.
        expect_near(pixel_at(px, W, 708, 24), Rgba{11, 10, 16, 255}, 0, "right of the badge");
        // The MODE card's second outline over its first, on the card's left edge.
        expect_near(pixel_at(px, W, 24, 260), over(scaled_by(c, 0.45f), Rgba{38, 36, 46, 255}), 3, "card outline");

        // Only the row of the mode in force shows a solid bar in its colour and a 13% tint of it.
        // Every other row shows the well fill at 70% over the card at both probes, with no bar.
        for (std::int32_t m = 0; m < 4; ++m) {
            // The row's top is truncated to a whole pixel row. The bar is probed 20 rows down and
            // the fill 3 rows down.
            const auto y0 = static_cast<std::uint32_t>(row_top(m));
            const std::string row = std::string("row ") + names[m];
            if (m == mode) {
                expect_near(pixel_at(px, W, 37, y0 + 20), rgba(c), 1, row + " bar");
                expect_near(pixel_at(px, W, 150, y0 + 3), over(scaled_by(c, 0.13f), mode_card_at(y0 + 3)), 2,
                            row + " fill");
            } else {
                expect_near(pixel_at(px, W, 37, y0 + 20), over(scaled_by(WELL_FILL, 0.7f), mode_card_at(y0 + 20)), 2,
                            row + " without a bar");
                expect_near(pixel_at(px, W, 150, y0 + 3), over(scaled_by(WELL_FILL, 0.7f), mode_card_at(y0 + 3)), 2,
                            row + " fill");
            }
        }

        // What does not change with the mode: the card fills, the strip and
        // the selected input.
        expect_near(pixel_at(px, W, 30, 130),
                    gradient(gui::Colour::rgb(20, 19, 26), gui::Colour::rgb(14, 13, 18), 104, 140, 130), 2,
                    "INPUT card");
        // The main card has its own gradient, spanning rows 92 to 382.
        expect_near(pixel_at(px, W, 242, 250),
                    gradient(gui::Colour::rgb(26, 25, 32), gui::Colour::rgb(17, 16, 22), 92, 382, 250), 2, "main card");
        // An exact pixel of the scope strip's fill and one of the selected input's bright left
        // end; the mode changes neither.
        EXPECT_EQ(pixel_at(px, W, 300, 58), (Rgba{8, 7, 12, 255}));
        EXPECT_EQ(pixel_at(px, W, 99, 122), (Rgba{233, 232, 239, 255}));
    }
}

// Columns [first, last] of the pixels in a band of rows that pass the test.
template <typename Pred>
std::pair<int, int> ink_columns(const std::vector<std::uint8_t>& px, std::uint32_t x0, std::uint32_t x1,
                                std::uint32_t y0, std::uint32_t y1, Pred pred) {
    // With no passing pixel the pair stays (720, -1).
    int first = 720, last = -1;
    for (std::uint32_t y = y0; y < y1; ++y) {
        for (std::uint32_t x = x0; x < x1; ++x) {
            // The scan covers the half-open box x in [x0, x1), y in [y0, y1).
            if (!pred(pixel_at(px, W, x, y))) continue;
            first = std::min(first, static_cast<int>(x));
            last = std::max(last, static_cast<int>(x));
        }
    }
    return {first, last};
}

TEST(Panel, TheTitleIsCentredAndTheBadgeGrowsLeftwardWithItsText) {
    int studio_box_left = 0, live_box_left = 0;
    for (const std::int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        const auto px = frame_in_mode(mode);
        ASSERT_FALSE(px.empty());

        // QUILL in the bright grey, BEND in the accent, the pair centred on 360.
        const auto bright = ink_columns(px, 200, 520, 4, 32, [](Rgba c) { return c.r > 200 && c.g > 200; });
        const auto red = ink_columns(px, 200, 520, 4, 32, [](Rgba c) { return c.r > 200 && c.g < 60; });
        // The whole bright word must end left of where the red word begins.
        EXPECT_LT(bright.second, red.first);
        // The +1 makes the last column count in the span, so ink from 300 to 419 centres at
        // exactly 360.
        EXPECT_NEAR((bright.first + red.second + 1) / 2.0, 360.0, 2.5);
        const auto subtitle = ink_columns(px, 200, 520, 34, 44, [](Rgba c) { return c.r > 60; });
        EXPECT_NEAR((subtitle.first + subtitle.second + 1) / 2.0, 360.0, 2.5);

        // The box's right edge stays at 706 and its text sits in its middle.
        const auto box = ink_columns(px, 450, 720, 24, 25, [](Rgba c) { return c != Rgba{11, 10, 16, 255}; });
        EXPECT_EQ(box.second, 705);
        const gui::Colour c = MODE_COLOURS[static_cast<std::size_t>(mode)];
        // The scan starts 3 pixels inside the box and stops at 703 so the outline stays out. A
        // pixel counts as text when its summed channel distance from the mode colour is under 90.
        const auto text = ink_columns(px, static_cast<std::uint32_t>(box.first) + 3, 703, 18, 30, [&](Rgba p) {
            return std::abs(p.r - c.r) + std::abs(p.g - c.g) + std::abs(p.b - c.b) < 90;
        });
        // The text's centre is compared with the box's centre, (box.first + 706) / 2.
        EXPECT_NEAR((text.first + text.second + 1) / 2.0, (box.first + 706) / 2.0, 2.0);
        (mode == 0 ? studio_box_left : live_box_left) = box.first;
    }
    // "● LIVE // ~6 MS" is eight characters shorter than the Studio text.
    EXPECT_GT(live_box_left - studio_box_left, 8 * 4);
}

TEST(Panel, AnInputClickSendsOneGestureAndTheFrameStillShowsTheOldChoice) {
    struct Case {
        std::int32_t current;
        float x;  // the clicked segment's middle
        std::vector<Call> expected;
    };
    // Segment midpoints are 111.25 + 32.5 * k for index k. The value sent is index / 3, so R
    // (index 2) sends 2/3 and L+R (index 3) sends 1. A click on the choice already made sends no
    // gesture.
    const Case cases[] = {
        {0, 176.25f, {{"begin", "input"}, {"value", "input", 2.0f / 3.0f}, {"end", "input"}}},  // R
        {0, 111.25f, {}},                                                                       // ST, already chosen
        {1, 208.75f, {{"begin", "input"}, {"value", "input", 1.0f}, {"end", "input"}}},         // L+R
        {3, 111.25f, {{"begin", "input"}, {"value", "input", 0.0f}, {"end", "input"}}},         // ST
        {1, 143.75f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "input " << c.current << ", click at " << c.x);
        testsupport::EditorInstance inst;
        inst.params->input.set_value(static_cast<float>(c.current));
        auto win = inst.open();
        ASSERT_TRUE(win);
        // An idle frame comes first, and the click is delivered in the next one.
        win->frame({}, 0.0);
        const auto events = click_at(c.x, 122.0f);
        win->frame(events, 0.015);
        // Either one begin, value and end for "input", or no call at all.
        EXPECT_EQ(inst.context->calls, c.expected);
        EXPECT_EQ(inst.params->input.index(), c.current) << "only the host changes the value";
        // The frame of the click shows the choice it started with.
        const auto px = win->read_rgba();
        for (std::int32_t k = 0; k < 4; ++k) {
            // Each segment's left end is probed at 99 + 32.5 * k on row 122. Only the segment of
            // the starting index may be the bright colour.
            const Rgba left_end = pixel_at(px, W, static_cast<std::uint32_t>(99.0f + 32.5f * k), 122);
            EXPECT_EQ(left_end == (Rgba{233, 232, 239, 255}), k == c.current) << "segment " << k << " " << left_end;
        }
    }
}

TEST(Panel, AModeClickSendsTheModesOwnValueWhateverItsRow) {
    struct Case {
        const char* row;
        std::int32_t value;
        std::vector<Call> expected;
    };
    // As for the input, the value sent is the mode's value / 3, so HQ (3) sends 1 and Classic (2)
    // sends 2/3. The click lands on the row holding that value, found through row_top.
    const Case cases[] = {
        {"STUDIO", 0, {{"begin", "mode"}, {"value", "mode", 0.0f}, {"end", "mode"}}},
        {"HQ", 3, {{"begin", "mode"}, {"value", "mode", 1.0f}, {"end", "mode"}}},
        {"CLASSIC", 2, {{"begin", "mode"}, {"value", "mode", 2.0f / 3.0f}, {"end", "mode"}}},
        {"LIVE", 1, {}},  // the mode in force
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        testsupport::EditorInstance inst;
        // The mode is set before the window opens, so Live is in force from the first frame.
        inst.params->mode.set_value(1.0f);
        auto win = inst.open();
        ASSERT_TRUE(win);
        win->frame({}, 0.0);
        const auto events = click_at(120.0f, row_top(c.value) + 20.0f);
        win->frame(events, 0.015);
        EXPECT_EQ(inst.context->calls, c.expected);
        // The pointing hand shows over every row, including the row of the mode already in force.
        EXPECT_EQ(win->cursor(), fw::CursorIcon::PointingHand);
        // Still Live in this frame.
        expect_near(pixel_at(win->read_rgba(), W, 37, static_cast<std::uint32_t>(row_top(1)) + 20), rgba(ACCENT), 1,
                    "LIVE bar");
    }
}

TEST(Panel, AChoiceUnderThePointerIsBackedAndTheOthersLetTheirGroundShow) {
    testsupport::EditorInstance inst;  // Stereo, Classic
    auto win = inst.open();
    ASSERT_TRUE(win);
    win->frame({}, 0.0);
    // This is the middle of segment 1 (L), a few rows below the centre row 122.
    const fw::InputEvent over_l[] = {fw::InputEvent::moved(143.75f, 128.0f)};
    win->frame(over_l, 0.015);
    EXPECT_EQ(win->cursor(), fw::CursorIcon::PointingHand);
    auto px = win->read_rgba();
    const Rgba well{8, 7, 12, 255};
    // The hovered, unselected segment gets HOVER_FILL over the well.
    expect_near(pixel_at(px, W, 131, 122), over(HOVER_FILL, well), 1, "L, hovered");
    // R is neither hovered nor selected, so its pixel must equal the well exactly.
    EXPECT_EQ(pixel_at(px, W, 164, 122), well) << "R: the group box shows through";

    const float live_top = row_top(1);
    // Moving onto the LIVE row moves the hover. The input segment loses its fill in the same
    // frame.
    const fw::InputEvent over_live[] = {fw::InputEvent::moved(120.0f, live_top + 20.0f)};
    win->frame(over_live, 0.03);
    px = win->read_rgba();
    const auto y = static_cast<std::uint32_t>(live_top) + 3;
    expect_near(pixel_at(px, W, 150, y), over(HOVER_FILL, mode_card_at(y)), 2, "LIVE, hovered");
    EXPECT_EQ(pixel_at(px, W, 131, 122), well) << "L, no longer hovered";
    // Hovering alone records no parameter calls.
    EXPECT_TRUE(inst.context->calls.empty());
}

// This is the largest green channel in the box x 14 to 105, rows 11 to 36, used as a measure of
// whether the logo is tinted.
int brightest_in_logo(const std::vector<std::uint8_t>& px) {
    int brightest = 0;
    for (std::uint32_t y = 11; y < 37; ++y)
        for (std::uint32_t x = 14; x < 106; ++x) brightest = std::max(brightest, pixel_at(px, W, x, y).g);
    return brightest;
}

TEST(Panel, TheLogoLinksToTheMakersSiteWithOrWithoutItsPicture) {
    EXPECT_EQ(std::string(MAKER_URL), "https://" + std::string(maker_host_name()));
    for (const bool picture : {true, false}) {
        SCOPED_TRACE(picture ? "logo" : "text in its place");
        testsupport::EditorInstance inst;
        auto win = inst.open();
        ASSERT_TRUE(win);
        win->frame({}, 0.0);
        // Removing the logo after the first frame makes the following frames draw text in its
        // place.
        if (!picture) inst.ui().logo.reset();
        const fw::InputEvent hover[] = {fw::InputEvent::moved(60, 24)};
        win->frame(hover, 0.015);
        EXPECT_EQ(win->cursor(), fw::CursorIcon::PointingHand);
        if (picture) {
            EXPECT_GT(brightest_in_logo(win->read_rgba()), 230) << "hovered: drawn untinted";
        }
        EXPECT_LT(testsupport::tooltip_pixels(win->read_rgba(), 90), 20) << "no tooltip before the pointer rests";
        // Frames 2 to 49, 15 ms apart, reach 0.735 s, past the half second a tooltip waits while
        // the pointer rests.
        for (int i = 2; i < 50; ++i) win->frame({}, i * 0.015);
        const auto px = win->read_rgba();
        testsupport::save_png_if_asked(picture ? "logo_tooltip" : "logo_text_tooltip", px, W, 424);
        EXPECT_GT(testsupport::tooltip_pixels(px, 90), 300);

        const auto click = click_at(60, 24);
        // The click queues exactly one request, for MAKER_URL, and sends no parameter gesture.
        win->frame(click, 1.0);
        EXPECT_EQ(win->take_url_requests(), std::vector<std::string>{std::string(MAKER_URL)});
        EXPECT_TRUE(inst.context->calls.empty());

        const fw::InputEvent away[] = {fw::InputEvent::moved(300, 300)};
        win->frame(away, 1.1);
        EXPECT_EQ(win->cursor(), fw::CursorIcon::Default);
        if (picture) {
            // Once the pointer has left, the logo's brightest green must drop to 214 or less.
            EXPECT_LE(brightest_in_logo(win->read_rgba()), 214) << "tinted to 225 of 255";
        }
        // The queue was taken after the click, so an empty queue here shows the move away
        // requested nothing more.
        EXPECT_TRUE(win->take_url_requests().empty());
    }
}

}  // namespace
