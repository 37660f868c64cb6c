#pragma once
// Rich-text layout: a job describes a text and its sections (byte ranges with
// a family, a size, an extra letter spacing and a colour), laid out into a
// galley of placed glyphs. Every glyph advances by its own advance plus its
// section's letter spacing, the last one included, so a galley's width is one
// spacing wider than its ink; callers that align text subtract it.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/fonts.h"
#include "platform/gui/geometry.h"

namespace qb::gui {

struct TextFormat {
    std::string family;
    float size = 12.0f;
    float extra_letter_spacing = 0.0f;
    Colour colour;
};

struct LayoutSection {
    float leading_space = 0.0f;
    std::size_t byte_begin = 0;
    std::size_t byte_end = 0;
    TextFormat format;
};

struct TextWrapping {
    float max_width = std::numeric_limits<float>::infinity();
    std::size_t max_rows = std::numeric_limits<std::size_t>::max();
    // Breaks only at spaces unless set; a word wider than a row is broken anyway.
    bool break_anywhere = false;
    // Ends the last row when rows were cut off.
    std::optional<char32_t> overflow_character = U'\u2026';
};

struct LayoutJob {
    std::string text;
    std::vector<LayoutSection> sections;
    TextWrapping wrap;
    bool break_on_newline = true;

    // One section over text appended at the end.
    void append(const std::string& more, float leading_space, TextFormat format);
};

struct PlacedGlyph {
    const ImFontGlyph* glyph = nullptr;  // valid until the atlas is rebuilt
    ImFont* font = nullptr;
    float x = 0.0f;         // left of the pen position, points from the galley's left
    float baseline = 0.0f;  // points from the galley's top
    float scale = 1.0f;     // glyph units to points
    Colour colour;
};

struct Galley {
    std::vector<PlacedGlyph> glyphs;
    // From (0, 0): the widest row's width and the rows' total height.
    Vec2 size;
    std::size_t rows = 0;
    // The extra letter spacing of the first section (0 without sections),
    // which alignment takes off the width.
    float first_spacing = 0.0f;
};

// Lays the job out against the atlas. Missing sizes are requested from it and
// drawn scaled until the next rebuild; widths do not depend on that.
Galley layout(FontAtlas& atlas, const LayoutJob& job);

}  // namespace qb::gui
