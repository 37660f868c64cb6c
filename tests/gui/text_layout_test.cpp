/*
 * Tests for font metrics, text layout and the font atlas. Each test gives an atlas its font
 * definitions with set_definitions, calls rebuild_if_needed, and then checks glyph positions,
 * baselines, row breaks and sizes against numbers taken from each font's ascent, descent and em
 * advance. The atlas tests check that atlases with equal definitions and sizes share one raster,
 * that resolving a size announced up front needs no rebuild, and that many requested sizes stay
 * within a bounded number of rasterised fonts.
 */
#include "platform/gui/text_layout.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace qb::gui;

namespace {

// Bytes are cached per name in a static map, so the returned span stays valid for the whole
// process. The file is read only while its entry is empty, so a missing file gives an empty span
// and is tried again on the next call.
std::span<const std::uint8_t> font_file(const char* name) {
    static std::map<std::string, std::vector<std::uint8_t>> cache;
    auto& bytes = cache[name];
    if (bytes.empty()) {
        std::ifstream in(std::string(QB_ASSETS_DIR) + "/fonts/" + name, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return bytes;
}

// An atlas with JetBrains Mono Regular as "mono" and Space Grotesk as "title".
struct Fonts {
    FontAtlas atlas;
    Fonts() {
        FontDefinitions d = FontDefinitions::toolkit_default();
        d.font_data["jbm"] = FontData{font_file("JetBrainsMono-Regular.ttf")};
        d.font_data["sg"] = FontData{font_file("SpaceGrotesk-Bold.ttf")};
        d.families["mono"] = {"jbm"};
        d.families["title"] = {"sg"};
        // Definitions go in before the rebuild, so the fonts are rasterised when the first test
        // lays out text.
        atlas.set_definitions(d);
        atlas.rebuild_if_needed();
    }
};

LayoutJob job(const std::string& text, const std::string& family, float size, float spacing) {
    LayoutJob j;
    j.append(text, 0.0f, TextFormat{family, size, spacing, Colour::rgb(255, 255, 255)});
    return j;
}

TEST(FontMetrics, ReadTheAscentOverUnitsPerEm) {
    const auto jbm = read_font_metrics(font_file("JetBrainsMono-Regular.ttf"));
    ASSERT_TRUE(jbm.has_value());
    EXPECT_FLOAT_EQ(jbm->ascent, 1.02f);
    EXPECT_FLOAT_EQ(jbm->descent, -0.3f);
    const auto sg = read_font_metrics(font_file("SpaceGrotesk-Bold.ttf"));
    ASSERT_TRUE(sg.has_value());
    EXPECT_FLOAT_EQ(sg->ascent, 0.984f);
    EXPECT_FALSE(read_font_metrics(std::span<const std::uint8_t>()).has_value());
}

TEST(TextLayout, EveryGlyphAdvancesByItsWidthPlusTheSpacing) {
    Fonts f;
    // JetBrains Mono advances 0.6 em per glyph.
    const Galley g = layout(f.atlas, job("INPUT", "mono", 8.0f, 1.6f));
    // At 8 points a 0.6 em glyph is 4.8 wide; adding 1.6 of spacing gives 6.4 per glyph, so five
    // glyphs span 32.
    EXPECT_NEAR(g.size.x, 5 * (4.8f + 1.6f), 1e-4);
    EXPECT_FLOAT_EQ(g.first_spacing, 1.6f);
    ASSERT_EQ(g.glyphs.size(), 5u);
    EXPECT_NEAR(g.glyphs[1].x, 6.4f, 1e-5);
    EXPECT_EQ(g.rows, 1u);
}

TEST(TextLayout, BaselinesSitAtTheFontsAscent) {
    Fonts f;
    const Galley mono = layout(f.atlas, job("A", "mono", 9.5f, 0.0f));
    EXPECT_NEAR(mono.glyphs[0].baseline, 1.02f * 9.5f, 1e-5);
    // The height is ascent minus descent: (1.02 + 0.3) × 9.5 = 12.54.
    EXPECT_NEAR(mono.size.y, 1.32f * 9.5f, 1e-4);
    const Galley title = layout(f.atlas, job("-3", "title", 32.0f, 0.0f));
    EXPECT_NEAR(title.glyphs[0].baseline, 0.984f * 32.0f, 1e-4);
}

TEST(TextLayout, WidthsDoNotWaitForTheSizeToBeRasterised) {
    Fonts f;
    const Galley before = layout(f.atlas, job("CLASSIC", "mono", 9.5f, 1.4f));
    // The first layout asked for size 9.5, so the rebuild rasterises it; the widths before and
    // after must still match, and afterwards the font is used at scale 1.
    EXPECT_TRUE(f.atlas.rebuild_if_needed());  // the size was asked for
    const Galley after = layout(f.atlas, job("CLASSIC", "mono", 9.5f, 1.4f));
    EXPECT_FALSE(f.atlas.rebuild_if_needed());
    EXPECT_NEAR(before.size.x, after.size.x, 1e-4);
    EXPECT_NEAR(after.glyphs[0].scale, 1.0f, 1e-6);
}

TEST(TextLayout, SectionsKeepTheirOwnFormats) {
    Fonts f;
    LayoutJob j;
    j.append("QUILL", 0.0f, TextFormat{"title", 24.0f, 0.5f, Colour::rgb(242, 242, 245)});
    j.append("BEND", 0.0f, TextFormat{"title", 24.0f, 0.5f, Colour::rgb(232, 23, 58)});
    const Galley g = layout(f.atlas, j);
    ASSERT_EQ(g.glyphs.size(), 9u);
    EXPECT_EQ(g.glyphs[4].colour, Colour::rgb(242, 242, 245));
    EXPECT_EQ(g.glyphs[5].colour, Colour::rgb(232, 23, 58));
    EXPECT_GT(g.glyphs[5].x, g.glyphs[4].x);
}

TEST(TextLayout, RowsBreakAtNewlinesAndAtTheWrapWidth) {
    Fonts f;
    const Galley two = layout(f.atlas, job("AB\nC", "mono", 10.0f, 0.0f));
    EXPECT_EQ(two.rows, 2u);
    // At 10 points each glyph advances 6, so the wider row "AB" is 12; rows sit 1.32 × 10 = 13.2
    // apart.
    EXPECT_NEAR(two.size.x, 12.0f, 1e-4);
    EXPECT_NEAR(two.glyphs[2].baseline - two.glyphs[0].baseline, 13.2f, 1e-4);

    LayoutJob wrapped = job("AAA BBB CCC", "mono", 10.0f, 0.0f);
    wrapped.wrap.max_width = 45.0f;  // seven glyphs of 6 points fit
    const Galley w = layout(f.atlas, wrapped);
    EXPECT_EQ(w.rows, 2u);
    // Seven glyphs at 6 points each give 42; the eighth would need 48, more than 45.
    EXPECT_NEAR(w.size.x, 42.0f, 1e-4);  // "AAA BBB" and "CCC"

    wrapped.wrap.max_rows = 1;
    f.atlas.rebuild_if_needed();  // the ellipsis is drawn from the size's own font
    const Galley cut = layout(f.atlas, wrapped);
    EXPECT_EQ(cut.rows, 1u);
    ASSERT_FALSE(cut.glyphs.empty());
    // 0x2026 is the horizontal ellipsis, which ends the single row that max_rows allows.
    EXPECT_EQ(cut.glyphs.back().glyph->Codepoint, 0x2026u);
    EXPECT_LE(cut.size.x, 45.0f);
}

TEST(TextLayout, UnknownFamiliesAndBrokenTextStillLayOut) {
    Fonts f;
    // The bytes after 'a' are not valid UTF-8, and the family is unknown, yet each byte still
    // gives one glyph.
    const Galley g = layout(f.atlas, job("a\xff\xc3", "no-such-family", 10.0f, 0.0f));
    EXPECT_EQ(g.glyphs.size(), 3u);
    EXPECT_GT(g.size.x, 0.0f);
}

TEST(FontAtlas, TheMonospaceFamilyFallsBackToTheToolkitFont) {
    FontAtlas atlas;
    FontDefinitions d = FontDefinitions::toolkit_default();
    d.font_data["jbm"] = FontData{font_file("JetBrainsMono-Regular.ttf")};
    d.families[MONOSPACE_FAMILY].insert(d.families[MONOSPACE_FAMILY].begin(), "jbm");
    atlas.set_definitions(d);
    // This first resolve requests the size, so the rebuild that follows rasterises it.
    atlas.resolve(MONOSPACE_FAMILY, 10.0f);
    atlas.rebuild_if_needed();
    const ResolvedFont rf = atlas.resolve(MONOSPACE_FAMILY, 10.0f);
    // JetBrains Mono's metrics and advance come first.
    EXPECT_NEAR(rf.ascent, 10.2f, 1e-5);
    EXPECT_NEAR(rf.font->FindGlyph('M')->AdvanceX * rf.scale, 6.0f, 1e-4);
}

// Windows that install the same fonts with the same sizes share one raster,
// made once in the process: the second is ready before its first frame
// without rasterising again. Other sizes make another.
TEST(FontAtlas, WindowsWithTheSameFontsAndSizesShareOneRaster) {
    FontDefinitions d = FontDefinitions::toolkit_default();
    d.font_data["jbm"] = FontData{font_file("JetBrainsMono-Regular.ttf")};
    d.families["mono"] = {"jbm"};
    const FontSize sizes[] = {{"mono", 7.25f}, {"mono", 13.75f}};
    FontAtlas a, b, other;
    a.set_definitions(d, sizes);
    EXPECT_TRUE(a.rebuild_if_needed());
    b.set_definitions(d, sizes);
    EXPECT_TRUE(b.rebuild_if_needed());
    EXPECT_EQ(a.imgui_atlas(), b.imgui_atlas());
    EXPECT_EQ(a.texture_alpha().data(), b.texture_alpha().data());
    // Resolving a size that set_definitions announced must leave this process-wide counter
    // unchanged.
    const std::uint64_t unannounced = FontAtlas::unannounced_sizes();
    const ResolvedFont rf = b.resolve("mono", 13.75f);
    EXPECT_NEAR(rf.scale, 1.0f, 1e-6);
    EXPECT_EQ(FontAtlas::unannounced_sizes(), unannounced);
    EXPECT_FALSE(b.rebuild_if_needed());

    // Announcing only the first size makes a different set, so this atlas gets a raster of its
    // own.
    other.set_definitions(d, std::span<const FontSize>(sizes, 1));
    EXPECT_TRUE(other.rebuild_if_needed());
    EXPECT_NE(other.imgui_atlas(), a.imgui_atlas());
}

TEST(FontAtlas, RasterisesABoundedNumberOfSizes) {
    Fonts f;
    // This asks for 100 sizes from 5.0 to 54.5 in steps of 0.5.
    for (int i = 0; i < 100; ++i) f.atlas.resolve("mono", 5.0f + 0.5f * static_cast<float>(i));
    EXPECT_TRUE(f.atlas.rebuild_if_needed());
    // Every requested size draws, the later ones scaled from a near one.
    EXPECT_LE(f.atlas.imgui_atlas()->Fonts.Size, 65);
    const ResolvedFont big = f.atlas.resolve("mono", 54.5f);
    ASSERT_NE(big.font, nullptr);
    // 54.5 is the last size asked for; even when drawn scaled from a nearby raster, its ascent is
    // 1.02 × 54.5 = 55.59.
    EXPECT_NEAR(big.ascent, 1.02f * 54.5f, 1e-3);
    EXPECT_FALSE(f.atlas.rebuild_if_needed());
}

}  // namespace
