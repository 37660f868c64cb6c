/*
 * Paints one section card in a fixed order: gradient body, outline, top highlight strip, optional
 * accent outline, then the label at the card's stored position.
 */
#include "editor/widgets/section_card.h"

#include "editor/widgets/card.h"
#include "editor/widgets/palette.h"
#include "editor/widgets/text_job.h"

namespace qb {
namespace {

constexpr float RADIUS = 11.0f;

}  // namespace

void draw_section_card(Panel& panel, const SectionCard& c, std::optional<gui::Colour> accent_outline) {
    // The gradient runs from the lighter top colour to the darker bottom one, at the same radius
    // as the outline.
    card(panel.painter, c.rect, gui::Colour::rgb(20, 19, 26), gui::Colour::rgb(14, 13, 18), RADIUS);
    panel.painter.rect_stroke(c.rect, RADIUS, gui::Stroke{1.0f, gui::Colour::rgb(38, 36, 46)});
    // Kept clear of the rounded corners, so it reads as light on the top edge.
    const gui::Rect strip =
        gui::Rect::from_corners(c.rect.min.x + RADIUS, c.rect.min.y + 1.0f, c.rect.max.x - RADIUS, c.rect.min.y + 2.0f);
    // The strip is one point tall, from y + 1 to y + 2, at alpha 13 of 255.
    panel.painter.rect_filled(strip, 0.0f, gui::Colour::rgba(64, 64, 64, 13));
    // Drawn after the highlight, so the accent outline lies over the base outline at the same
    // radius.
    if (accent_outline) panel.painter.rect_stroke(c.rect, RADIUS, gui::Stroke{1.0f, *accent_outline});
    const gui::Galley label = panel.gui.layout(text_job(c.label, EditorFont::MonoMedium, TEXT_MUTED, 8.0f, 1.6f));
    panel.painter.galley(c.label_top_left, label);
}

}  // namespace qb
