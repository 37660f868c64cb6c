/*
 * Tests the SVG reader and rasteriser. parse turns document text into an optional document holding
 * root geometry and filled paths made of subpaths and cubic segments. render fills that document
 * into a premultiplied RGBA Pixmap under a Transform. The parse cases pin down root sizes, refused
 * input, the path-data grammar, smooth-curve reflection and fill inheritance. The render cases
 * check edge coverage, both fill rules, compositing order and Pixmap limits, and compare the logo
 * with rsvg-convert when it is installed.
 */
#include "platform/svg/svg.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/prerequisite.h"

using namespace qb::svg;

namespace {

// The default view box of 8 by 4 matches the 8×4 pixmaps the render tests draw into.
std::string doc(const std::string& body, const std::string& root = R"(viewBox="0 0 8 4")") {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + root + ">" + body + "</svg>";
}

// Renders a document at its own size.
Pixmap draw(const std::string& text, std::uint32_t w, std::uint32_t h) {
    // Renders with the identity transform, so one user unit falls on one pixel; a failed parse is
    // reported and nothing is drawn.
    auto d = parse(text);
    EXPECT_TRUE(d.has_value());
    auto p = Pixmap::create(w, h);
    EXPECT_TRUE(p.has_value());
    if (d && p) render(*d, Transform{}, *p);
    return std::move(*p);
}

// Pixels are four bytes each in rows of width pixels, top row first; the pointer is to the pixel's
// first channel.
const std::uint8_t* pixel(const Pixmap& p, std::uint32_t x, std::uint32_t y) {
    return p.data().data() + (static_cast<std::size_t>(y) * p.width() + x) * 4;
}

TEST(SvgParse, ReadsTheRootGeometry) {
    struct Case {
        const char* root;
        float width, height, view_width, view_height;
    };
    // With only a viewBox, the size is the view box's, and percentage sizes fall back to it too.
    // With only units, the view box equals the size, since 1in and 72pt are each 96 px. A zero
    // height is read rather than refused.
    const Case cases[] = {
        {R"(viewBox="0 0 1600 497")", 1600, 497, 1600, 497},
        {R"(viewBox="0,0,10,5" width="20" height="10")", 20, 10, 10, 5},
        {R"(viewBox="0 0 10 5" width="100%" height="100%")", 10, 5, 10, 5},
        {R"(width="1in" height="72pt")", 96, 96, 96, 96},
        {R"(viewBox="0 0 1600 0")", 1600, 0, 1600, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root);
        auto d = parse(doc("", c.root));
        ASSERT_TRUE(d.has_value());
        EXPECT_FLOAT_EQ(d->width, c.width);
        EXPECT_FLOAT_EQ(d->height, c.height);
        EXPECT_FLOAT_EQ(d->view_width, c.view_width);
        EXPECT_FLOAT_EQ(d->view_height, c.view_height);
    }
}

TEST(SvgParse, RefusesWhatItCannotDrawFaithfully) {
    const std::string refused[] = {
        "",
        "<svg viewBox=\"0 0 8 4\">",                                          // never closed
        doc(R"(<path d="M0 0 A 1 1 0 0 1 2 2"/>)"),                           // arcs
        doc(R"x(<path transform="scale(2)" d="M0 0 L1 1"/>)x"),               // transforms
        doc(R"(<rect width="2" height="2"/>)"),                               // other shapes
        doc(R"x(<path fill="url(#g)" d="M0 0 L1 1"/>)x"),                     // paint servers
        doc(R"(<path stroke="#fff" d="M0 0 L1 1"/>)"),                        // strokes
        doc(R"(<g opacity="0.5"><path d="M0 0 L1 1"/></g>)"),                 // group layers
        doc(R"(<path d="M0 0 L1"/>)"),                                        // half a point
        doc(R"(<path d="0 0 L1 1"/>)"),                                       // no command
        doc(R"(<path d="M0 0 L1 1"/></svg><svg>)"),                           // content after the root
        "<svg width=\"8\"></svg>",                                            // no size
        "<!DOCTYPE svg [<!ENTITY a \"b\">]><svg viewBox=\"0 0 1 1\"></svg>",  // internal subset
    };
    // Each of these must give no document at all, not a partial one.
    for (const auto& text : refused) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse(text).has_value());
    }
}

TEST(SvgParse, PathDataFollowsTheGrammar) {
    // Implicit line-tos after a move, relative pairs, the second-dot rule,
    // exponents, and H/V; closing returns to the start.
    auto d = parse(doc(R"(<path d="m1 1 2 0 .5.5-1e0,0 h-1.5 V1z"/>)"));
    ASSERT_TRUE(d.has_value());
    ASSERT_EQ(d->paths.size(), 1u);
    ASSERT_EQ(d->paths[0].subpaths.size(), 1u);
    const auto& s = d->paths[0].subpaths[0];
    EXPECT_FLOAT_EQ(s.start.x, 1);
    EXPECT_FLOAT_EQ(s.start.y, 1);
    // Traced from (1,1): "2 0" is an implicit relative line to (3,1). ".5.5" reads as 0.5 and 0.5,
    // giving (3.5,1.5). "-1e0,0" gives (2.5,1.5), h-1.5 gives (1,1.5), and V1 gives (1,1), which
    // is already the start.
    const float xs[] = {3, 3.5, 2.5, 1, 1};
    const float ys[] = {1, 1.5, 1.5, 1.5, 1};
    ASSERT_EQ(s.segments.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(s.segments[i].to.x, xs[i]) << i;
        EXPECT_FLOAT_EQ(s.segments[i].to.y, ys[i]) << i;
    }
}

TEST(SvgParse, SmoothCurvesReflectThePreviousControlPoint) {
    auto d = parse(doc(R"(<path d="M0 0 C1 0 2 1 3 1 S5 2 6 2 Q7 2 7 3 T7 5"/>)"));
    ASSERT_TRUE(d.has_value());
    const auto& segs = d->paths[0].subpaths[0].segments;
    // One segment each for C, S, Q and T, all held as cubics.
    ASSERT_EQ(segs.size(), 4u);
    EXPECT_FLOAT_EQ(segs[1].c1.x, 4);  // 2 * (3,1) - (2,1)
    EXPECT_FLOAT_EQ(segs[1].c1.y, 1);
    // The quadratic (6,2)-(7,2)-(7,3) raised to a cubic.
    EXPECT_FLOAT_EQ(segs[2].c1.x, 6 + 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(segs[2].c2.y, 3 - 2.0f / 3.0f);
    // T reflects (7,2) about (7,3): control (7,4).
    EXPECT_FLOAT_EQ(segs[3].c1.y, 3 + 2.0f / 3.0f);
}

TEST(SvgParse, FillsInheritAndNoneDrawsNothing) {
    auto d =
        parse(doc(R"(<g fill="#f00" fill-rule="evenodd"><path d="M0 0 H1 V1Z"/>)"
                  R"(<path fill="none" d="M0 0 H1 V1Z"/><path fill-opacity=".5" opacity=".5" d="M0 0 H1 V1Z"/></g>)"
                  R"(<title>t</title><path fill="#0F8" d="M0 0 H1 V1Z"/>)"));
    ASSERT_TRUE(d.has_value());
    // Three paths, not four: the fill="none" path is dropped, and the title element is skipped
    // without refusing the document.
    ASSERT_EQ(d->paths.size(), 3u);
    EXPECT_FLOAT_EQ(d->paths[0].fill.r, 1);
    EXPECT_EQ(d->paths[0].rule, FillRule::EvenOdd);
    // fill-opacity and opacity multiply, 0.5 × 0.5 = 0.25, while the even-odd rule is still
    // inherited from the group.
    EXPECT_FLOAT_EQ(d->paths[1].fill.a, 0.25f);
    EXPECT_EQ(d->paths[1].rule, FillRule::EvenOdd);
    // Outside the group nothing is inherited: #0F8 expands to 00FF88, and the rule falls back to
    // non-zero.
    EXPECT_FLOAT_EQ(d->paths[2].fill.g, 1.0f);
    EXPECT_FLOAT_EQ(d->paths[2].fill.b, 136 / 255.0f);
    EXPECT_EQ(d->paths[2].rule, FillRule::NonZero);
}

TEST(SvgRender, EdgesGetTheirAreaCoverage) {
    // A white square from (0.5, 1) to (2.5, 3): the columns at both sides are
    // half covered, the ones inside fully.
    auto p = draw(doc(R"(<path fill="#fff" d="M0.5 1 H2.5 V3 H0.5Z"/>)"), 8, 4);
    // Column 0 spans x 0 to 1 and the square covers 0.5 to 1 of it, so alpha is 0.5 × 255 = 127.5,
    // rounded to 128. Row 0 lies above y = 1.
    EXPECT_EQ(pixel(p, 0, 2)[3], 128);
    EXPECT_EQ(pixel(p, 1, 2)[3], 255);
    EXPECT_EQ(pixel(p, 2, 2)[3], 128);
    EXPECT_EQ(pixel(p, 3, 2)[3], 0);
    EXPECT_EQ(pixel(p, 1, 0)[3], 0);
    // Premultiplied: half-covered white is (128,128,128,128).
    EXPECT_EQ(pixel(p, 0, 2)[0], 128);
}

TEST(SvgRender, FillRulesDifferOnOverlaps) {
    // Two squares of the same orientation overlapping in x 2..3.
    const std::string squares = R"(d="M0 0 H3 V4 H0Z M2 0 H5 V4 H2Z")";
    auto nonzero = draw(doc("<path fill=\"#fff\" " + squares + "/>"), 8, 4);
    auto evenodd = draw(doc("<path fill=\"#fff\" fill-rule=\"evenodd\" " + squares + "/>"), 8, 4);
    // Column 2, x 2 to 3, lies inside both squares with winding number 2, so it is filled under
    // non-zero and empty under even-odd. Columns 1 and 4 lie in one square each.
    EXPECT_EQ(pixel(nonzero, 2, 2)[3], 255);
    EXPECT_EQ(pixel(evenodd, 2, 2)[3], 0);
    EXPECT_EQ(pixel(evenodd, 1, 2)[3], 255);
    EXPECT_EQ(pixel(evenodd, 4, 2)[3], 255);
}

TEST(SvgRender, PathsCompositeInOrderAndTheTransformScales) {
    auto d = parse(
        doc(R"(<path fill="#f00" d="M0 0 H8 V4 H0Z"/><path fill="#00f" fill-opacity="0.5" d="M0 0 H4 V4 H0Z"/>)"));
    ASSERT_TRUE(d.has_value());
    auto p = Pixmap::create(16, 8);
    ASSERT_TRUE(p.has_value());
    // Scaled by two, pixel (2,2) covers user (1,1) to (1.5,1.5), inside both squares, and pixel
    // (12,6) covers (6,3) to (6.5,3.5), inside the red one only.
    render(*d, Transform{2, 2, 0, 0}, *p);
    const std::uint8_t* left = pixel(*p, 2, 2);  // blue at half over red
    // Half blue over opaque red: red 255 × 0.5 = 127.5 gives 128, blue 0.5 × 255 gives 128, and
    // alpha stays 255.
    EXPECT_EQ(left[0], 128);
    EXPECT_EQ(left[1], 0);
    EXPECT_EQ(left[2], 128);
    EXPECT_EQ(left[3], 255);
    const std::uint8_t* right = pixel(*p, 12, 6);
    EXPECT_EQ(right[0], 255);
    EXPECT_EQ(right[2], 0);
}

TEST(SvgRender, PixmapRefusesZeroAndHugeSizes) {
    EXPECT_FALSE(Pixmap::create(640, 0).has_value());
    EXPECT_FALSE(Pixmap::create(0, 10).has_value());
    // 65536 × 65536 × 4 bytes is 16 GiB. The 3×2 pixmap takes 3 × 2 × 4 = 24 bytes, all zero.
    EXPECT_FALSE(Pixmap::create(65536, 65536).has_value());
    auto p = Pixmap::create(3, 2);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->data().size(), 24u);
    for (auto b : p->data()) EXPECT_EQ(b, 0);
}

// The logo drawn here against the same document drawn by librsvg, when its
// converter is installed: both must agree on nearly every pixel.
TEST(SvgRender, LogoMatchesAnIndependentRenderer) {
    const std::string logo_path = std::string(QB_ASSETS_DIR) + "/logo.svg";
    std::ifstream in(logo_path);
    ASSERT_TRUE(in.good());
    std::stringstream ss;
    ss << in.rdbuf();
    auto d = parse(ss.str());
    ASSERT_TRUE(d.has_value());
    // Scales the logo to the 640-pixel width rsvg-convert is asked for. The height is rounded up,
    // and the converter's PNG must come out with that same height.
    const float s = 640.0f / d->width;
    const auto h = static_cast<std::uint32_t>(std::ceil(d->height * s));
    auto ours = Pixmap::create(640, h);
    ASSERT_TRUE(ours.has_value());
    render(*d, Transform{s, s, 0, 0}, *ours);

    // Checked after the render, so the parse and render still run where the converter is missing.
    QB_REQUIRE_PREREQ(std::system("command -v rsvg-convert >/dev/null 2>&1") == 0, "rsvg-convert not installed");
    const std::string png = ::testing::TempDir() + "/qb_logo_oracle.png";
    const std::string cmd = "rsvg-convert -w 640 '" + logo_path + "' -o '" + png + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    int w = 0, oh = 0, n = 0;
    unsigned char* theirs = stbi_load(png.c_str(), &w, &oh, &n, 4);
    ASSERT_NE(theirs, nullptr);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(static_cast<std::uint32_t>(oh), h);
    std::size_t off = 0, covered = 0;
    double total = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i) {
        // PNG holds straight alpha; compare premultiplied.
        const unsigned a = theirs[i * 4 + 3];
        for (int k = 0; k < 4; ++k) {
            // Premultiplies with rounding: a channel of 255 at alpha 128 becomes (255 × 128 + 127)
            // / 255 = 128.
            const int t = k == 3 ? static_cast<int>(a) : static_cast<int>((theirs[i * 4 + k] * a + 127) / 255);
            const int o = ours->data()[i * 4 + k];
            const int diff = std::abs(t - o);
            total += diff;
            // A channel more than 24 levels apart counts as off; fewer than 40 such channels are
            // allowed.
            if (diff > 24) ++off;
        }
        if (a > 0) ++covered;
    }
    stbi_image_free(theirs);
    EXPECT_GT(covered, 10000u);  // the word mark is there at all
    EXPECT_LT(off, 40u);
    // The mean absolute difference over all 640 × h × 4 channels must stay below half a level.
    EXPECT_LT(total / (640.0 * h * 4), 0.5);
}

}  // namespace
