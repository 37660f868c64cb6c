/*
 * Lays out a sectioned text in two passes. The first pass decodes each section's UTF-8 and
 * measures each code point through the atlas. It collects pending glyphs with pen positions
 * measured from their row's left edge, starting a row at a newline and wrapping at the row's last
 * space, or mid-word, when a glyph would pass the maximum width. Rows past the row limit are then
 * cut, and the last one kept ends with the overflow character. The second pass stacks the rows to
 * give each glyph its baseline, and sums the galley's size.
 */
#include "platform/gui/text_layout.h"

#include <algorithm>

namespace qb::gui {
namespace {

// One code point from UTF-8; a malformed sequence reads as U+FFFD and
// advances by one byte, so any text lays out.
char32_t next_code_point(const std::string& s, std::size_t& i, std::size_t end) {
    // The lead byte sets the length and its payload bits. 0xF0-0xF7 starts four bytes, other bytes
    // from 0xE0 start three, and 0xC2-0xDF start two. Anything below 0x80 is a one-byte code
    // point.
    const auto b0 = static_cast<unsigned char>(s[i]);
    int len = 1;
    char32_t c = b0;
    if (b0 >= 0xF0 && b0 < 0xF8) {
        len = 4;
        c = b0 & 0x07;
    } else if (b0 >= 0xE0) {
        len = 3;
        c = b0 & 0x0F;
    } else if (b0 >= 0xC2) {
        len = 2;
        c = b0 & 0x1F;
    } else if (b0 >= 0x80) {
        ++i;
        return U'\uFFFD';
    }
    // A sequence running past the section's end is malformed. Only its lead byte is consumed, and
    // decoding resumes at the next byte.
    if (i + static_cast<std::size_t>(len) > end) {
        ++i;
        return len == 1 ? c : U'\uFFFD';
    }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        // A byte that is not of the form 10xxxxxx breaks the sequence. Since only the lead byte is
        // consumed, that byte is decoded afresh next.
        if ((b & 0xC0) != 0x80) {
            ++i;
            return U'\uFFFD';
        }
        // Each continuation byte adds six payload bits. For example, E2 82 AC gives (2 << 12) | (2
        // << 6) | 0x2C = U+20AC.
        c = (c << 6) | (b & 0x3F);
    }
    i += static_cast<std::size_t>(len);
    return c;
}

// A row's glyphs run from its first up to the next row's first. Its ascent and height are maxima
// over the fonts on it.
struct Row {
    std::size_t first = 0;  // index of its first glyph
    float width = 0.0f;
    float ascent = 0.0f;
    float height = 0.0f;
};

// A glyph plus its format, kept so that an overflow glyph can be made in the same format after
// rows are cut.
struct Pending {
    PlacedGlyph placed;
    const std::string* family;  // the job's section's, which outlives the layout
    float size;
    float spacing;
    char32_t code_point;
    float advance;  // glyph advance plus letter spacing
    float ascent;
    float height;
};

}  // namespace

void LayoutJob::append(const std::string& more, float leading_space, TextFormat format) {
    // Sections index bytes of text, so the new section covers exactly the appended bytes, starting
    // at the old length.
    const std::size_t begin = text.size();
    text += more;
    sections.push_back(LayoutSection{leading_space, begin, text.size(), std::move(format)});
}

Galley layout(FontAtlas& atlas, const LayoutJob& job) {
    Galley g;
    g.first_spacing = job.sections.empty() ? 0.0f : job.sections.front().format.extra_letter_spacing;

    std::vector<Pending> glyphs;
    // The layout starts with one empty row, and each glyph belongs to whichever row is last when
    // it is pushed.
    std::vector<Row> rows(1);
    float x = 0.0f;

    // This closes the row at the pen and opens an empty one at the next glyph, with its ascent and
    // height starting at zero.
    auto end_row = [&] {
        rows.back().width = x;
        rows.push_back(Row{glyphs.size()});
        x = 0.0f;
    };
    // Moves the glyphs from index `from` of the current row onto a new row.
    auto wrap_from = [&](std::size_t from) {
        // Each moved glyph shifts left by the first moved glyph's x, so the new row starts at 0.
        // For example, glyphs at 0, 30 (a space), 36 and 42 wrapped from the third become 0 and 6,
        // and the old row measures 30.
        const float shift = glyphs[from].placed.x;
        rows.back().width = glyphs[from - 1].placed.x;  // up to the space, which takes no room
        rows.push_back(Row{from});
        for (std::size_t i = from; i < glyphs.size(); ++i) {
            glyphs[i].placed.x -= shift;
            rows.back().ascent = std::max(rows.back().ascent, glyphs[i].ascent);
            rows.back().height = std::max(rows.back().height, glyphs[i].height);
        }
        x -= shift;
    };

    for (const LayoutSection& section : job.sections) {
        // An end past the text is clamped, so the section reads only bytes that exist.
        const std::size_t end = std::min(section.byte_end, job.text.size());
        const TextFormat& fmt = section.format;
        const ResolvedFont rf = atlas.resolve(fmt.family, fmt.size);
        x += section.leading_space;
        // The section's font raises the row even before, or without, any glyph of its own.
        rows.back().ascent = std::max(rows.back().ascent, rf.ascent);
        rows.back().height = std::max(rows.back().height, rf.row_height);
        for (std::size_t i = section.byte_begin; i < end;) {
            const char32_t c = next_code_point(job.text, i, end);
            // With newline breaking on, a newline makes no glyph and opens a row sized by the
            // current font. With it off, the newline is laid out like any glyph.
            if (c == U'\n' && job.break_on_newline) {
                end_row();
                rows.back().ascent = rf.ascent;
                rows.back().height = rf.row_height;
                continue;
            }
            // Code points above 0xFFFF are looked up as U+FFFD, while the advance below still uses
            // the real code point.
            const ImFontGlyph* glyph = rf.font->FindGlyph(static_cast<ImWchar>(c > 0xFFFF ? 0xFFFD : c));
            const float advance = atlas.advance(fmt.family, c, fmt.size) + fmt.extra_letter_spacing;
            Row& row = rows.back();
            // Only a row that already holds a glyph wraps, so a glyph wider than max_width still
            // gets a row of its own.
            if (glyphs.size() > row.first && x + advance > job.wrap.max_width) {
                // A space that would overflow ends the row and takes no room.
                if (c == U' ') {
                    end_row();
                    continue;
                }
                std::size_t at = glyphs.size();
                if (!job.wrap.break_anywhere) {
                    // After the row's last space, if it has one.
                    for (std::size_t k = glyphs.size(); k > row.first + 1; --k) {
                        if (glyphs[k - 1].code_point == U' ') {
                            at = k;
                            break;
                        }
                    }
                }
                // When no space is found, or break_anywhere is set, the row simply ends before
                // this glyph.
                if (at < glyphs.size()) {
                    wrap_from(at);
                } else {
                    end_row();
                }
            }
            Pending p;
            // The baseline stays 0 here and is set in the second pass, once the row ascents are
            // final.
            p.placed = PlacedGlyph{glyph, rf.font, x, 0.0f, rf.scale, fmt.colour};
            p.family = &fmt.family;
            p.size = fmt.size;
            p.spacing = fmt.extra_letter_spacing;
            p.code_point = c;
            p.advance = advance;
            p.ascent = rf.ascent;
            p.height = rf.row_height;
            rows.back().ascent = std::max(rows.back().ascent, rf.ascent);
            rows.back().height = std::max(rows.back().height, rf.row_height);
            glyphs.push_back(p);
            x += advance;
        }
    }
    rows.back().width = x;

    // A row limit of zero gives an empty galley, with only first_spacing set.
    if (job.wrap.max_rows == 0) return g;
    if (rows.size() > job.wrap.max_rows) {
        // Rows beyond the limit go; the last one kept ends with the overflow
        // character, losing glyphs until that fits.
        glyphs.resize(rows[job.wrap.max_rows].first);
        rows.resize(job.wrap.max_rows);
        Row& last = rows.back();
        auto row_end = [&] {
            // The row's right edge is the last glyph's x plus its advance, or 0 when the row is
            // empty.
            return glyphs.size() > last.first ? glyphs.back().placed.x + glyphs.back().advance : 0.0f;
        };
        last.width = row_end();
        if (job.wrap.overflow_character && !glyphs.empty()) {
            // The overflow glyph copies the last kept glyph's font, family, size, spacing and
            // colour.
            const Pending model = glyphs.back();
            const char32_t oc = *job.wrap.overflow_character;
            const ImFontGlyph* og = model.placed.font->FindGlyph(static_cast<ImWchar>(oc > 0xFFFF ? 0xFFFD : oc));
            const float advance = atlas.advance(*model.family, oc, model.size) + model.spacing;
            while (glyphs.size() > last.first && row_end() + advance > job.wrap.max_width) glyphs.pop_back();
            Pending p = model;
            p.placed.glyph = og;
            p.placed.x = row_end();
            p.code_point = *job.wrap.overflow_character;
            p.advance = advance;
            glyphs.push_back(p);
            last.width = row_end();
        }
    }

    float y = 0.0f;
    std::size_t row_index = 0;
    for (Row& row : rows) {
        // The last row's glyphs run to the end of the list.
        const std::size_t last = row_index + 1 < rows.size() ? rows[row_index + 1].first : glyphs.size();
        for (std::size_t i = row.first; i < last; ++i) {
            PlacedGlyph p = glyphs[i].placed;
            // For example, rows of height 16 and 20 with ascents 12 and 15 put their baselines at
            // 12 and 31.
            p.baseline = y + row.ascent;
            g.glyphs.push_back(p);
        }
        g.size.x = std::max(g.size.x, row.width);
        y += row.height;
        ++row_index;
    }
    g.size.y = y;
    g.rows = rows.size();
    return g;
}

}  // namespace qb::gui
