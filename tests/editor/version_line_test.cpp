// The window's bottom-right corner on offscreen frames: the version while the
// update check has found nothing, the update button from the frame after it
// stores a newer version, and the page a click asks the window shell to open.
// The check's result stays for the process, so the first test here is the
// one that sees the corner before any result.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <imgui.h>

#include "editor/editor_frames.h"
#include "editor/sections/version_line.h"
#include "editor/ui_state.h"
#include "editor/widgets/colour_ops.h"
#include "editor_instance.h"
#include "platform/framework/web_link.h"
#include "platform/window/egl_offscreen.h"
#include "update_check/update_check.h"
#include "update_check/update_slot.h"
#include "update_check/versions_list.h"

using namespace qb;
using testsupport::click_at;
using testsupport::over;
using testsupport::pixel_at;
using testsupport::Rgba;
using testsupport::tooltip_pixels;
using testsupport::W;

namespace {

constexpr Rgba BACKGROUND{11, 10, 16, 255};
const UpdateInfo NEWER{"1.1.0", "https://tessaloom.example/download/1.1.0"};

void expect_near(const Rgba& got, const Rgba& want, int tolerance, const char* where) {
    EXPECT_LE(std::max({std::abs(got.r - want.r), std::abs(got.g - want.g), std::abs(got.b - want.b)}), tolerance)
        << where << ": " << got << " want " << want;
}

bool cyan_ink(Rgba c) { return c.b > 90 && c.g > 80 && c.r < c.g / 2; }
bool amber_ink(Rgba c) { return c.r > 90 && c.g > c.b + 30 && c.r > c.b * 2; }

struct Columns {
    int first = 720, last = -1;
};

// The columns of the pixels in the box that pass the test; by default the
// whole corner.
template <typename Pred>
Columns ink_in_corner(const std::vector<std::uint8_t>& px, Pred pred, std::uint32_t x0 = 560, std::uint32_t x1 = W,
                      std::uint32_t y0 = 384, std::uint32_t y1 = 424) {
    Columns c;
    for (std::uint32_t y = y0; y < y1; ++y) {
        for (std::uint32_t x = x0; x < x1; ++x) {
            if (!pred(pixel_at(px, W, x, y))) continue;
            c.first = std::min(c.first, static_cast<int>(x));
            c.last = std::max(c.last, static_cast<int>(x));
        }
    }
    return c;
}

TEST(VersionLine, ShowsTheVersionUntilTheCheckFindsANewerOneThenTheButtonFromTheNextFrame) {
    ASSERT_EQ(latest_update(), std::nullopt) << "this test needs a process where the check has found nothing";
    testsupport::EditorInstance inst;
    auto win = inst.open();
    ASSERT_TRUE(win);
    win->frame({}, 0.0);
    win->frame({}, 0.015);
    auto px = win->read_rgba();
    testsupport::save_png_if_asked("version_line", px, W, 424);

    // "v1.0.2" in cyan, its last ink just left of 708; nothing amber.
    const Columns version = ink_in_corner(px, cyan_ink);
    EXPECT_GE(version.last, 704);
    EXPECT_LE(version.last, 707);
    EXPECT_NEAR(version.last - version.first, 6 * 5.9 - 2, 4) << "six glyphs of 8.5 points, 0.8 apart";
    EXPECT_EQ(ink_in_corner(px, amber_ink).last, -1);

    // Nothing there answers the pointer.
    const auto click = click_at(690.0f, 404.0f);
    win->frame(click, 0.03);
    EXPECT_EQ(win->cursor(), fw::CursorIcon::Default);
    EXPECT_TRUE(win->take_url_requests().empty());
    EXPECT_TRUE(inst.context->calls.empty());

    UPDATE_SLOT->store(NEWER);
    const fw::InputEvent away[] = {fw::InputEvent::moved(300.0f, 300.0f)};
    win->frame(away, 0.045);
    px = win->read_rgba();
    testsupport::save_png_if_asked("update_button", px, W, 424);
    EXPECT_EQ(ink_in_corner(px, cyan_ink).last, -1) << "the version gives way to the button";
    // The pill's faint tint between its outline and its label, the outline at
    // its top edge, and "UPDATE 1.1.0" centred on 656.
    const gui::Colour amber = gui::Colour::rgb(255, 179, 71);
    const Rgba fill = over(scaled_by(amber, 0.06f), BACKGROUND);
    expect_near(pixel_at(px, W, 656, 395), fill, 1, "fill");
    expect_near(pixel_at(px, W, 610, 404), fill, 1, "fill at the round end");
    expect_near(pixel_at(px, W, 656, 392), over(scaled_by(amber, 0.7f), fill), 3, "outline");
    expect_near(pixel_at(px, W, 656, 390), BACKGROUND, 0, "above the pill");
    const Columns label = ink_in_corner(px, amber_ink, 607, 706, 396, 412);
    EXPECT_NEAR((label.first + label.last + 1) / 2.0, 656.0, 1.5);
    EXPECT_GT(label.last - label.first, 70) << "twelve glyphs of 9.5 points, 1.2 apart";
}

TEST(VersionLine, TheUpdateButtonTintsUnderThePointerExplainsItselfAndOpensTheStoredPage) {
    const fw::InputEvent away[] = {fw::InputEvent::moved(300.0f, 300.0f)};
    UPDATE_SLOT->store(NEWER);
    // A window opened after the result came shows the button at once.
    testsupport::EditorInstance inst;
    auto win = inst.open();
    ASSERT_TRUE(win);
    win->frame({}, 0.0);
    const gui::Colour amber = gui::Colour::rgb(255, 179, 71);
    expect_near(pixel_at(win->read_rgba(), W, 656, 395), over(scaled_by(amber, 0.06f), BACKGROUND), 1, "fill");

    const fw::InputEvent hover[] = {fw::InputEvent::moved(690.0f, 404.0f)};
    win->frame(hover, 0.015);
    EXPECT_EQ(win->cursor(), fw::CursorIcon::PointingHand);
    auto px = win->read_rgba();
    const Rgba hovered_fill = over(scaled_by(amber, 0.14f), BACKGROUND);
    expect_near(pixel_at(px, W, 656, 395), hovered_fill, 1, "hovered fill");
    expect_near(pixel_at(px, W, 656, 392), over(scaled_by(amber, 0.7f), hovered_fill), 3, "outline, the same colour");
    const int before_rest = tooltip_pixels(px);
    for (int i = 2; i < 50; ++i) win->frame({}, i * 0.015);
    px = win->read_rgba();
    testsupport::save_png_if_asked("update_button_tooltip", px, W, 424);
    EXPECT_GT(tooltip_pixels(px) - before_rest, 300) << "the tooltip once the pointer rests";

    const auto click = click_at(690.0f, 404.0f);
    win->frame(click, 1.0);
    EXPECT_EQ(win->take_url_requests(), std::vector<std::string>{NEWER.url});
    EXPECT_TRUE(inst.context->calls.empty()) << "no parameter changes";

    win->frame(away, 1.1);
    EXPECT_EQ(win->cursor(), fw::CursorIcon::Default);
    EXPECT_TRUE(win->take_url_requests().empty());
}

std::string repeated(std::string_view text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

struct Box {
    int left = W, top = 424, right = -1, bottom = -1;
};

// Where the tooltip's fill is in the frame; right and bottom -1 when nowhere.
Box tooltip_box(const std::vector<std::uint8_t>& px) {
    Box b;
    for (std::uint32_t y = 0; y < 424; ++y) {
        for (std::uint32_t x = 0; x < W; ++x) {
            if (pixel_at(px, W, x, y) != Rgba{26, 25, 32, 255}) continue;
            b.left = std::min(b.left, static_cast<int>(x));
            b.top = std::min(b.top, static_cast<int>(y));
            b.right = std::max(b.right, static_cast<int>(x));
            b.bottom = std::max(b.bottom, static_cast<int>(y));
        }
    }
    return b;
}

// However long the page the maker lists, the tooltip that names it keeps
// inside the window, its frame clear of every edge, while a click opens the
// whole page.
TEST(VersionLine, TheTooltipOfALongPageStaysInsideTheWindowAndTheClickOpensItWhole) {
    const std::string accented = "https://tessaloom.example/" + repeated("\u00e9", 1011);
    const std::string pages[] = {
        NEWER.url,
        "https://tessaloom.example/" + std::string(MAX_DOWNLOAD_PAGE_BYTES - 26, 'a'),
        accented,
    };
    ASSERT_EQ(accented.size(), MAX_DOWNLOAD_PAGE_BYTES);
    testsupport::EditorInstance inst;
    auto win = inst.open();
    ASSERT_TRUE(win);
    const fw::InputEvent away[] = {fw::InputEvent::moved(300.0f, 300.0f)};
    const fw::InputEvent hover[] = {fw::InputEvent::moved(690.0f, 404.0f)};
    double t = 0.0;
    for (std::size_t n = 0; n < std::size(pages); ++n) {
        const std::string& page = pages[n];
        SCOPED_TRACE(page);
        ASSERT_TRUE(fw::is_openable_web_link(page));
        ASSERT_LE(page.size(), MAX_DOWNLOAD_PAGE_BYTES);
        UPDATE_SLOT->store({"1.1.0", page});
        win->frame(away, t += 0.015);
        win->frame(hover, t += 0.015);
        for (int i = 0; i < 50; ++i) win->frame({}, t += 0.015);
        const auto px = win->read_rgba();
        testsupport::save_png_if_asked("update_tooltip_" + std::to_string(n), px, W, 424);
        const Box box = tooltip_box(px);
        ASSERT_GE(box.bottom, 0) << "a tooltip shows";
        EXPECT_GT(box.left, 0);
        EXPECT_GT(box.top, 0);
        EXPECT_LT(box.right, static_cast<int>(W) - 1);
        EXPECT_LT(box.bottom, 423);
        win->frame(click_at(690.0f, 404.0f), t += 0.015);
        EXPECT_EQ(win->take_url_requests(), std::vector<std::string>{page});
    }
}

// Whatever version is listed, the label stays inside the pill, centred: at
// its size when it fits, smaller or cut short when not.
TEST(VersionLine, TheLabelStaysInsideThePillForEveryListedVersion) {
    testsupport::EditorInstance inst;
    auto win = inst.open();
    ASSERT_TRUE(win);
    const fw::InputEvent away[] = {fw::InputEvent::moved(300.0f, 300.0f)};
    double t = 0.0;
    for (const std::string version :
         {"1.1.0", "1.0.10", "1.1.0-beta.2", "10.10.10-rc.10", "1.1.0-Beta.2+build.77.x86-64"}) {
        SCOPED_TRACE(version);
        UPDATE_SLOT->store({version, NEWER.url});
        // A size the label needs is rasterised for the frame after.
        for (int i = 0; i < 2; ++i) win->frame(away, t += 0.015);
        const auto px = win->read_rgba();
        testsupport::save_png_if_asked("update_label_" + std::to_string(version.size()), px, W, 424);
        // Nothing amber beside the pill, at the label's height; inside it,
        // between the outline's round ends, the label centred on 656.
        EXPECT_EQ(ink_in_corner(px, amber_ink, 560, 604, 399, 410).last, -1);
        EXPECT_EQ(ink_in_corner(px, amber_ink, 709, W, 399, 410).last, -1);
        const Columns label = ink_in_corner(px, amber_ink, 607, 706, 399, 410);
        EXPECT_NEAR((label.first + label.last + 1) / 2.0, 656.0, 2.0);
        EXPECT_GT(label.last - label.first, 60) << "a label one can still read";
    }
}

// The update tooltip's rows end only between words, so neither version nor
// the page's address is split across two rows.
TEST(VersionLine, TheTooltipBreaksOnlyBetweenWords) {
    struct Client final : window::WindowClient {
        UiState ui = UiState::create();
        std::vector<std::string> texts;
        // Each text's rows, rebuilt from the glyphs laid out on each baseline.
        std::vector<std::vector<std::string>> rows;
        void build(gui::Context& c) override { build_editor(c, ui); }
        void frame(gui::Context& c) override {
            rows.clear();
            for (const std::string& text : texts) {
                std::map<float, std::string> by_baseline;
                for (const gui::PlacedGlyph& g : c.tooltip_layout(text).glyphs)
                    by_baseline[g.baseline] += static_cast<char>(g.glyph->Codepoint);
                auto& out = rows.emplace_back();
                for (auto& [baseline, row] : by_baseline) out.push_back(row);
            }
        }
    };
    testsupport::use_surfaceless_egl();
    auto client = std::make_unique<Client>();
    Client& tips = *client;
    for (const UpdateInfo& info : {NEWER, UpdateInfo{"1.0.10", "https://tessaloom.example/dl/1.0.10"},
                                   UpdateInfo{"1.1.0-Beta.2+build.77.x86-64", "https://dl.tessaloom.example/q/1.1"}})
        tips.texts.push_back(update_tooltip(info));
    auto win = window::OffscreenWindow::open(720, 424, std::move(client));
    ASSERT_TRUE(win);
    win->frame({}, 0.0);
    ASSERT_EQ(tips.rows.size(), tips.texts.size());
    for (std::size_t i = 0; i < tips.texts.size(); ++i) {
        SCOPED_TRACE(tips.texts[i]);
        EXPECT_GT(tips.rows[i].size(), 1u) << "long enough to wrap";
        std::string joined;
        for (std::string row : tips.rows[i]) {
            while (!row.empty() && row.back() == ' ') row.pop_back();
            joined += (joined.empty() ? "" : " ") + row;
        }
        EXPECT_EQ(joined, tips.texts[i]);
    }
}

TEST(VersionLine, TheTooltipNamesBothVersionsAndThePageWithoutItsScheme) {
    struct Case {
        UpdateInfo update;
        std::string tooltip;
    };
    const Case cases[] = {
        {NEWER, "Quillbend 1.1.0 is available. You have 1.0.2. Opens tessaloom.example/download/1.1.0"},
        {{"1.0.3-rc1", "https://"}, "Quillbend 1.0.3-rc1 is available. You have 1.0.2. Opens "},
        {{"2", "https://https://tessaloom.example"},
         "Quillbend 2 is available. You have 1.0.2. Opens tessaloom.example"},
        {{"1.1", "https://a.example/https://b"},
         "Quillbend 1.1 is available. You have 1.0.2. Opens a.example/https://b"},
        // A long page keeps its first 80 characters and its last 39, whole
        // letters however many bytes each takes.
        {{"1.1.0", "https://tessaloom.example/" + std::string(2000, 'a') + "/quillbend-1.1.0.tar.gz"},
         "Quillbend 1.1.0 is available. You have 1.0.2. Opens tessaloom.example/" + std::string(62, 'a') + "\u2026" +
             std::string(16, 'a') + "/quillbend-1.1.0.tar.gz"},
        {{"1.1.0", "https://" + repeated("\u00e9", 120)},
         "Quillbend 1.1.0 is available. You have 1.0.2. Opens " + repeated("\u00e9", 120)},
        {{"1.1.0", "https://" + repeated("\u00e9", 121)},
         "Quillbend 1.1.0 is available. You have 1.0.2. Opens " + repeated("\u00e9", 80) + "\u2026" +
             repeated("\u00e9", 39)},
    };
    for (const Case& c : cases) EXPECT_EQ(update_tooltip(c.update), c.tooltip);
}

}  // namespace
