#pragma once
// The six cards inside the main card that group the controls, all in one
// style: a dark gradient, a thin outline, a faint highlight along the top and
// a small label.
#include <optional>

#include "editor/widgets/panel.h"

namespace qb {

struct SectionCard {
    const char* label;
    gui::Rect rect;
    gui::Vec2 label_top_left;
};

inline const SectionCard INPUT_CARD{"INPUT", gui::Rect::from_corners(24, 104, 236, 140), {38.0f, 116.84f}};
inline const SectionCard MODE_CARD{"MODE", gui::Rect::from_corners(24, 148, 236, 368), {38.0f, 157.84f}};
inline const SectionCard DROP_CARD{"DROP", gui::Rect::from_corners(248, 104, 472, 368), {262.0f, 113.84f}};
inline const SectionCard MIX_CARD{"MIX", gui::Rect::from_corners(484, 104, 696, 160), {498.0f, 111.84f}};
inline const SectionCard TONE_CARD{"TONE", gui::Rect::from_corners(484, 168, 696, 272), {498.0f, 177.84f}};
inline const SectionCard FOOTSWITCH_CARD{"FOOTSWITCH", gui::Rect::from_corners(484, 280, 696, 368), {498.0f, 289.84f}};

// Draws the card; `accent_outline`, when given, is a second outline over the
// first, before the label (the MODE card's, in the current mode's colour).
void draw_section_card(Panel& panel, const SectionCard& card, std::optional<gui::Colour> accent_outline = {});

}  // namespace qb
