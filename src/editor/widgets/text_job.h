#pragma once
// Texts of the editor: one-section layout jobs in one of its families, and the
// rules every caller places a laid-out text by. A galley is one letter
// spacing wider than its ink (the spacing follows every glyph, the last one
// too), so alignment uses w - s, with s the first section's spacing.
#include <string_view>

#include "editor/editor_fonts.h"
#include "platform/gui/text_layout.h"

namespace qb {

// The text whole, one section in the family of `font` at `size` points with
// `letter_spacing` points added after every glyph, in `colour`; never wrapped.
gui::LayoutJob text_job(std::string_view text, EditorFont font, gui::Colour colour, float size, float letter_spacing);

// Left edges of a laid-out text centred on cx or right-aligned at xr.
float centred_left(const gui::Galley& galley, float cx);
float right_aligned_left(const gui::Galley& galley, float xr);

// The top of a JetBrains Mono text whose baseline is at y: its ascent is
// 1.02 em.
inline float top_from_baseline(float baseline, float size) { return baseline - 1.02f * size; }

}  // namespace qb
