// Frames painted offscreen through the same runner and painter the X11
// window uses, read back and probed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/window/egl_offscreen.h"
#include "support/offscreen.h"

using namespace qb;
using namespace qb::gui;
using testsupport::pixel_at;
using testsupport::Rgba;

namespace {

// Painted over the whole screen at the start of every frame, so any pixel nothing else covers
// reads back as (11, 10, 16, 255).
constexpr Colour BACKGROUND = Colour::rgb(11, 10, 16);

// frame paints the background first and the test's drawing callback over it. build forwards to an
// optional callback, which the tests use to load textures before any frame draws them.
struct Drawing final : window::WindowClient {
    std::function<void(Context&)> on_build;
    std::function<void(Context&)> on_frame;
    void build(Context& c) override {
        if (on_build) on_build(c);
    }
    void frame(Context& c) override {
        c.layer_painter().rect_filled(Rect{{0, 0}, c.screen_size()}, 0, BACKGROUND);
        if (on_frame) on_frame(c);
    }
};

// Calls use_surfaceless_egl, then opens a w by h window (100 by 100 by default). Each test stops
// on an empty result through ASSERT_TRUE, and the pixel probes pass the width 100 to pixel_at.
std::unique_ptr<window::OffscreenWindow> open(std::function<void(Context&)> frame,
                                              std::function<void(Context&)> build = {}, std::uint32_t w = 100,
                                              std::uint32_t h = 100) {
    testsupport::use_surfaceless_egl();
    auto client = std::make_unique<Drawing>();
    client->on_frame = std::move(frame);
    client->on_build = std::move(build);
    return window::OffscreenWindow::open(w, h, std::move(client));
}

// Paints one frame at time t with no input events and returns its pixels as RGBA bytes. Tests
// needing events or an earlier frame call win.frame themselves.
std::vector<std::uint8_t> one_frame(window::OffscreenWindow& win, double t = 1.0) {
    win.frame({}, t);
    return win.read_rgba();
}

// Checks red, green and blue only, never alpha, each within tolerance (exact at 0), and prints the
// whole pixel on failure.
void expect_near(Rgba got, Rgba want, int tolerance = 1) {
    EXPECT_NEAR(got.r, want.r, tolerance) << got;
    EXPECT_NEAR(got.g, want.g, tolerance) << got;
    EXPECT_NEAR(got.b, want.b, tolerance) << got;
}

TEST(GlPainter, PremultipliedColoursBlendAsGiven) {
    // White at alpha 9 premultiplied in linear light: brighter than its alpha.
    auto win = open([](Context& c) {
        // Green and blue follow red's rule: 53 + 10 (1 - 9/255) ≈ 62.6 gives 63, and 53 + 16 (1 -
        // 9/255) ≈ 68.4 gives 68.
        c.layer_painter().rect_filled(Rect::from_corners(20, 20, 80, 80), 0, Colour::rgba(53, 53, 53, 9));
    });
    ASSERT_TRUE(win);
    const auto px = one_frame(*win);
    testsupport::save_png_if_asked("gl_blend", px, 100, 100);
    expect_near(pixel_at(px, 100, 5, 5), Rgba{11, 10, 16, 255}, 0);
    // 53 + 11 (1 - 9/255) and so on.
    expect_near(pixel_at(px, 100, 50, 50), Rgba{64, 63, 68, 255});
}

TEST(GlPainter, AntiAliasedEdgesFadeWithoutAHalo) {
    // A translucent grey disc: its fringe must fade to the background, not
    // add the disc's colour around it.
    auto win = open([](Context& c) {
        // Inside, green and blue come to 100 + 10 (1 - 100/255) ≈ 106.1 and 100 + 16 (1 - 100/255)
        // ≈ 109.7, hence 106 and 110.
        c.layer_painter().circle_filled(Vec2{50, 50}, 20, Colour::rgba(100, 100, 100, 100));
    });
    ASSERT_TRUE(win);
    const auto px = one_frame(*win);
    testsupport::save_png_if_asked("gl_fringe", px, 100, 100);
    // Radius 20 about (50, 50) puts the edge at x = 70, so pixels 71 to 74 lie just past it. A
    // halo would lift them more than 2 above the background.
    for (int x = 71; x < 75; ++x) expect_near(pixel_at(px, 100, x, 50), Rgba{11, 10, 16, 255}, 2);
    // Inside: 100 + 11 (1 - 100/255) = 106.7.
    expect_near(pixel_at(px, 100, 50, 50), Rgba{107, 106, 110, 255});
}

TEST(GlPainter, AClippedPainterDrawsOnlyInsideItsClip) {
    auto win = open([](Context& c) {
        const Painter clipped = c.layer_painter().with_clip_rect(Rect::from_corners(10, 10, 30, 30));
        clipped.rect_filled(Rect::from_corners(0, 0, 100, 100), 0, WHITE);
        // A second clip narrows the first.
        clipped.with_clip_rect(Rect::from_corners(20, 20, 90, 90))
            .rect_filled(Rect::from_corners(0, 0, 100, 100), 0, Colour::rgb(255, 0, 0));
    });
    ASSERT_TRUE(win);
    const auto px = one_frame(*win);
    // (15, 15) lies in the outer clip only and stays white. At (25, 25), inside both clips, the
    // later red covers the white. (35, 35) is inside the inner rectangle but outside the outer
    // clip, so it shows background, which proves the narrowing.
    expect_near(pixel_at(px, 100, 15, 15), Rgba{255, 255, 255, 255}, 0);
    expect_near(pixel_at(px, 100, 25, 25), Rgba{255, 0, 0, 255}, 0);
    expect_near(pixel_at(px, 100, 35, 35), Rgba{11, 10, 16, 255}, 0);
    expect_near(pixel_at(px, 100, 5, 5), Rgba{11, 10, 16, 255}, 0);
}

TEST(GlPainter, ImagesTakeTextureCoordinatesAndATint) {
    std::optional<TextureHandle> tex;
    auto win = open(
        [&](Context& c) {
            // u from 0.5 to 1 takes only the blue texel, and nearest filtering keeps red out. The
            // grey tint scales 255 to about 128. This dereferences tex, so it relies on build
            // having run before the first frame.
            c.layer_painter().image(tex->id(), Rect::from_corners(0, 0, 40, 40), Rect::from_corners(0.5f, 0, 1, 1),
                                    Colour::rgb(128, 128, 128));
        },
        [&](Context& c) {
            // Left texel red, right texel blue.
            Image img{2, 1, {255, 0, 0, 255, 0, 0, 255, 255}};
            tex = c.load_texture("two", std::move(img), TextureOptions{TextureFilter::Nearest, TextureFilter::Nearest});
        });
    ASSERT_TRUE(win);
    const auto px = one_frame(*win);
    expect_near(pixel_at(px, 100, 20, 20), Rgba{0, 0, 128, 255});
    expect_near(pixel_at(px, 100, 60, 20), Rgba{11, 10, 16, 255}, 0);
}

TEST(GlPainter, MeshesShowTheirVertexColoursOnTheWhiteTexel) {
    auto win = open([](Context& c) {
        const Painter p = c.layer_painter();
        const Vec2 uv = p.white_uv();
        Mesh m;
        m.vertices = {{{0, 0}, uv, Colour::rgb(200, 0, 0)},
                      {{100, 0}, uv, Colour::rgb(200, 0, 0)},
                      {{100, 100}, uv, Colour::rgb(0, 0, 200)},
                      {{0, 100}, uv, Colour::rgb(0, 0, 200)}};
        // Two triangles, 0-1-2 and 0-2-3, cover the whole window, red along the top and blue along
        // the bottom.
        m.indices = {0, 1, 2, 0, 2, 3};
        p.mesh(m);
    });
    ASSERT_TRUE(win);
    const auto px = one_frame(*win);
    // Colours interpolate down the window. At row 1 (y = 1.5) red is 200 × 0.985 = 197 and blue 3;
    // at row 50 (y = 50.5) they are 99 and 101.
    expect_near(pixel_at(px, 100, 50, 1), Rgba{198, 0, 2, 255}, 2);
    expect_near(pixel_at(px, 100, 50, 50), Rgba{99, 0, 101, 255}, 2);
}

TEST(GlPainter, TexturesLiveAsLongAsTheirHandles) {
    std::optional<TextureHandle> tex;
    auto win = open({}, [&](Context& c) { tex = c.load_texture("t", Image{1, 1, {255, 255, 255, 255}}, {}); });
    ASSERT_TRUE(win);
    win->frame({}, 1.0);
    EXPECT_EQ(win->runner().painter()->texture_count(), 2u);  // the fonts' and ours
    tex.reset();
    win->frame({}, 2.0);
    // Only after a frame following the reset does the count fall back to the fonts' texture alone,
    // and the gui's texture table becomes empty.
    EXPECT_EQ(win->runner().painter()->texture_count(), 1u);
    EXPECT_EQ(win->runner().gui().textures().size(), 0u);
}

TEST(GlPainter, TextIsDrawnWhereItIsLaidOut) {
    auto win = open([](Context& c) {
        LayoutJob job;
        job.append("HHHH", 0, TextFormat{PROPORTIONAL_FAMILY, 13.0f, 0.0f, WHITE});
        c.layer_painter().galley(Vec2{10, 10}, c.layout(job));
    });
    ASSERT_TRUE(win);
    win->frame({}, 1.0);  // the size is rasterised for the next frame
    const auto px = one_frame(*win, 2.0);
    testsupport::save_png_if_asked("gl_text", px, 100, 100);
    // Pixels with red above 128, far over the background's 11, are counted inside a 35 by 20 box
    // from the text's origin and everywhere else; any lit pixel outside fails.
    int lit_inside = 0, lit_outside = 0;
    for (std::uint32_t y = 0; y < 100; ++y) {
        for (std::uint32_t x = 0; x < 100; ++x) {
            const bool lit = pixel_at(px, 100, x, y).r > 128;
            const bool inside = x >= 10 && x < 45 && y >= 10 && y < 30;
            (inside ? lit_inside : lit_outside) += lit;
        }
    }
    EXPECT_GT(lit_inside, 40);
    EXPECT_EQ(lit_outside, 0);
}

// Far more glyphs than the toolkit's 16-bit indices reach in one go: the
// text still draws, up to its last glyph, and nothing in the toolkit trips.
TEST(GlPainter, ATextOfAnyLengthDraws) {
    constexpr std::size_t LENGTH = 20000;
    auto win = open([](Context& c) {
        LayoutJob job;
        job.append(std::string(LENGTH, 'H'), 0, TextFormat{PROPORTIONAL_FAMILY, 13.0f, 0.0f, WHITE});
        const Galley text = c.layout(job);
        // Its end in view, where the glyphs past the 16,384th lie.
        c.layer_painter().galley(Vec2{95.0f - text.size.x, 10.0f}, text);
        // And as a tooltip, over the whole window.
        const Response r = c.interact(Rect::from_corners(0, 0, 100, 100), make_id("long"), Sense::Hover);
        c.show_tooltip(r, std::string(LENGTH, 'W'));
    });
    ASSERT_TRUE(win);
    // The pointer moves onto the hover rectangle at time 0, and the next 60 frames, 15 ms apart,
    // hold it there up to 0.9 s.
    const fw::InputEvent at[] = {fw::InputEvent::moved(50, 90)};
    win->frame(at, 0.0);
    for (int i = 1; i <= 60; ++i) win->frame({}, i * 0.015);
    const auto px = win->read_rgba();
    testsupport::save_png_if_asked("gl_long_text", px, 100, 100);
    int lit = 0;
    // Placed at 95 minus its width, the text ends at x = 95, so this 35 by 20 strip holds its last
    // glyphs.
    for (std::uint32_t y = 10; y < 30; ++y)
        for (std::uint32_t x = 60; x < 95; ++x) lit += pixel_at(px, 100, x, y).r > 128;
    EXPECT_GT(lit, 40) << "the text's last glyphs";
}

TEST(OffscreenWindows, TwoWindowsKeepTheirOwnStateInAnyOrder) {
    auto red = open(
        [](Context& c) { c.layer_painter().rect_filled(Rect::from_corners(0, 0, 50, 50), 0, Colour::rgb(200, 0, 0)); });
    auto green = open(
        [](Context& c) { c.layer_painter().rect_filled(Rect::from_corners(0, 0, 50, 50), 0, Colour::rgb(0, 200, 0)); });
    ASSERT_TRUE(red && green);
    // Both windows paint in turn with the same times, and each must read back its own colour.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pixel_at(one_frame(*red, i + 1.0), 100, 10, 10), (Rgba{200, 0, 0, 255}));
        EXPECT_EQ(pixel_at(one_frame(*green, i + 1.0), 100, 10, 10), (Rgba{0, 200, 0, 255}));
    }
    // Closing one window must leave the other painting, and a window opened afterwards must work
    // beside it.
    red.reset();
    EXPECT_EQ(pixel_at(one_frame(*green, 5.0), 100, 10, 10), (Rgba{0, 200, 0, 255}));
    auto again = open(
        [](Context& c) { c.layer_painter().rect_filled(Rect::from_corners(0, 0, 50, 50), 0, Colour::rgb(0, 0, 200)); });
    ASSERT_TRUE(again);
    EXPECT_EQ(pixel_at(one_frame(*again), 100, 10, 10), (Rgba{0, 0, 200, 255}));
    EXPECT_EQ(pixel_at(one_frame(*green, 6.0), 100, 10, 10), (Rgba{0, 200, 0, 255}));
}

}  // namespace
