// Text jobs and their placement, cards and scope traces.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "editor/widgets/card.h"
#include "editor/widgets/scope_trace.h"
#include "editor/widgets/text_job.h"
#include "platform/window/egl_offscreen.h"
#include "support/offscreen.h"

using namespace qb;
using gui::Colour;

namespace {

// The job wraps nothing: its width and row count are unbounded, and the ellipsis it holds as the
// overflow character is never reached.
TEST(TextJob, OneSectionOverTheWholeTextThatNeverWraps) {
    const gui::LayoutJob job = text_job("INPUT", EditorFont::MonoMedium, Colour::rgb(138, 135, 150), 8.0f, 1.6f);
    EXPECT_EQ(job.text, "INPUT");
    ASSERT_EQ(job.sections.size(), 1u);
    const gui::LayoutSection& s = job.sections[0];
    EXPECT_EQ(s.byte_begin, 0u);
    EXPECT_EQ(s.byte_end, 5u);
    EXPECT_EQ(s.leading_space, 0.0f);
    EXPECT_EQ(s.format.family, "mono-medium");
    EXPECT_EQ(s.format.size, 8.0f);
    EXPECT_EQ(s.format.extra_letter_spacing, 1.6f);
    EXPECT_EQ(s.format.colour, Colour::rgb(138, 135, 150));
    EXPECT_EQ(job.wrap.max_width, std::numeric_limits<float>::infinity());
    EXPECT_EQ(job.wrap.max_rows, std::numeric_limits<std::size_t>::max());
    EXPECT_FALSE(job.wrap.break_anywhere);
    EXPECT_EQ(job.wrap.overflow_character, U'\u2026');
    EXPECT_TRUE(job.break_on_newline);
    // Every family by its index.
    const char* families[] = {"mono", "mono-medium", "mono-bold", "title"};
    // Casting indices 0 to 3 to EditorFont relies on the enum's order matching the families array;
    // the colour, size and spacing have no bearing on the family.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(text_job("x", static_cast<EditorFont>(i), {}, 9, 0).sections[0].format.family, families[i]);
}

TEST(TextJob, PlacementAlignsTheInkNotTheTrailingSpacing) {
    gui::Galley g;
    g.size = {60.0f, 12.0f};
    g.first_spacing = 2.0f;
    // The galley is 60 wide with 2 of trailing spacing, so its ink is 58 wide: 360 - 58 / 2 = 331,
    // and 708 - 58 = 650.
    EXPECT_FLOAT_EQ(centred_left(g, 360.0f), 331.0f);
    EXPECT_FLOAT_EQ(right_aligned_left(g, 708.0f), 650.0f);
    // A mode row's name: baseline y0 + 17 at size 9.5.
    EXPECT_NEAR(top_from_baseline(176.0f + 17.0f, 9.5f), 176.0f + 7.31f, 1e-4);
}

// The 700 by 290 rect with an 18 radius gives a centre vertex plus 36 outline points, nine per
// corner.
TEST(Card, ThirtySevenVerticesColouredForTheirHeight) {
    const gui::Vec2 uv{0.25f, 0.5f};
    const gui::Mesh m = card_mesh(gui::Rect::from_corners(10, 92, 710, 382), Colour::rgb(26, 25, 32),
                                  Colour::rgb(17, 16, 22), 18.0f, uv);
    // There are 36 triangles of three indices each, one per outline edge.
    ASSERT_EQ(m.vertices.size(), 37u);
    ASSERT_EQ(m.indices.size(), 36u * 3);
    for (const gui::Vertex& v : m.vertices) {
        EXPECT_EQ(v.uv, uv);
        EXPECT_EQ(v.colour.a, 255);
    }
    struct Probe {
        std::size_t index;
        float x, y;
        Colour colour;
    };
    // The colour follows the vertex's height from top to bottom: at y = 110, t = 18 / 290 ≈ 0.062,
    // and red 26 - 9 × 0.062 ≈ 25.4 rounds to 25; at y = 364, t ≈ 0.938 gives 17.6, which rounds
    // to 18.
    const Probe probes[] = {
        {0, 360, 237, Colour::rgb(22, 21, 27)},   // t = 0.5
        {1, 710, 364, Colour::rgb(18, 17, 23)},   // bottom right, first point
        {9, 692, 382, Colour::rgb(17, 16, 22)},   // bottom right, last point
        {10, 28, 382, Colour::rgb(17, 16, 22)},   // bottom left, first point
        {19, 10, 110, Colour::rgb(25, 24, 31)},   // top left, first point
        {27, 28, 92, Colour::rgb(26, 25, 32)},    // top left, last point
        {36, 710, 110, Colour::rgb(25, 24, 31)},  // top right, last point
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.index);
        EXPECT_NEAR(m.vertices[p.index].pos.x, p.x, 1e-3);
        EXPECT_NEAR(m.vertices[p.index].pos.y, p.y, 1e-3);
        EXPECT_EQ(m.vertices[p.index].colour, p.colour);
    }
    // A fan around the centre, closed by (0, 36, 1).
    for (std::uint32_t i = 0; i < 35; ++i) {
        // This checks the first 35 triangles; the closing triangle wraps from the last outline
        // point back to the first and is checked below.
        EXPECT_EQ(m.indices[i * 3], 0u);
        EXPECT_EQ(m.indices[i * 3 + 1], i + 1);
        EXPECT_EQ(m.indices[i * 3 + 2], i + 2);
    }
    EXPECT_EQ((std::vector<std::uint32_t>(m.indices.end() - 3, m.indices.end())),
              (std::vector<std::uint32_t>{0, 36, 1}));
}

TEST(Card, PaintsItsGradientAsOneShape) {
    struct Client final : window::WindowClient {
        void build(gui::Context&) override {}
        void frame(gui::Context& c) override {
            // Painting the background first lets the corner probe tell the area outside the arc
            // apart from the card.
            c.layer_painter().rect_filled(gui::Rect{{0, 0}, c.screen_size()}, 0, Colour::rgb(11, 10, 16));
            card(c.layer_painter(), gui::Rect::from_corners(10, 92, 710, 382), Colour::rgb(26, 25, 32),
                 Colour::rgb(17, 16, 22), 18.0f);
        }
    };
    testsupport::use_surfaceless_egl();
    auto win = window::OffscreenWindow::open(720, 424, std::make_unique<Client>());
    ASSERT_TRUE(win);
    win->frame({}, 0.0);
    const auto px = win->read_rgba();
    testsupport::save_png_if_asked("card", px, 720, 424);
    using testsupport::pixel_at;
    using testsupport::Rgba;
    // A tolerance of 1 allows for rasterisation blending the vertex colours between them.
    const Rgba mid = pixel_at(px, 720, 360, 237);
    EXPECT_NEAR(mid.r, 22, 1);
    EXPECT_NEAR(mid.b, 27, 1);
    // Row 93 lies one pixel inside the top edge, so it should be close to the top colour.
    const Rgba top = pixel_at(px, 720, 360, 93);
    EXPECT_NEAR(top.r, 26, 1);
    EXPECT_NEAR(top.b, 32, 1);
    const Rgba bottom = pixel_at(px, 720, 360, 381);
    EXPECT_NEAR(bottom.r, 17, 1);
    EXPECT_NEAR(bottom.b, 22, 1);
    // Outside the rounded corner: the background.
    EXPECT_EQ(pixel_at(px, 720, 11, 93), (Rgba{11, 10, 16, 255}));
}

TEST(ScopeTrace, PointsSpanTheStripAndStayInsideIt) {
    std::vector<float> trace(700, 0.0f);
    trace[400] = 1.0f;
    trace[401] = 2.0f;
    trace[402] = -2.0f;
    trace[403] = std::numeric_limits<float>::quiet_NaN();
    trace[404] = std::numeric_limits<float>::infinity();
    trace[405] = -std::numeric_limits<float>::infinity();
    trace[406] = 3e38f;  // finite, but the product overflows
    // Samples 400 to 699 give 300 points. With 67 and 13, a sample of 1 lands at 67 - 13 = 54.
    const auto pts = scope_trace_points(trace, 400, 700, 67.0f, 13.0f, gui::Rect::from_corners(10, 50, 710, 84));
    ASSERT_EQ(pts.size(), 300u);
    // The first and last x sit 4 inside the rect's left and right edges.
    EXPECT_FLOAT_EQ(pts.front().x, 14.0f);
    EXPECT_FLOAT_EQ(pts.back().x, 706.0f);
    EXPECT_FLOAT_EQ(pts[0].y, 54.0f);
    // A sample of 2 would give y = 41 but is clamped to 52, 2 inside the top edge; -2 would give
    // 93 and is clamped to 82.
    EXPECT_FLOAT_EQ(pts[1].y, 52.0f);
    EXPECT_FLOAT_EQ(pts[2].y, 82.0f);
    // Samples that are not numbers sit on the centre line, not on an edge.
    EXPECT_FLOAT_EQ(pts[3].y, 67.0f);
    EXPECT_FLOAT_EQ(pts[4].y, 67.0f);
    EXPECT_FLOAT_EQ(pts[5].y, 67.0f);
    // Sample 3e38 is finite, so it is clamped to the top edge like 2; only samples that are not
    // finite fall back to the centre line.
    EXPECT_FLOAT_EQ(pts[6].y, 52.0f);
    EXPECT_FLOAT_EQ(pts[7].y, 67.0f);
    // The same multiply, divide and add in single precision.
    EXPECT_EQ(pts[150].x, 150.0f * 692.0f / 299.0f + 14.0f);
    // An equal begin and end gives no points.
    EXPECT_TRUE(scope_trace_points(trace, 10, 10, 67, 13, gui::Rect::from_corners(10, 50, 710, 84)).empty());
}

}  // namespace
