#include "editor/widgets/pill_button.h"

#include <algorithm>
#include <cmath>

#include "editor/widgets/colour_ops.h"
#include "editor/widgets/controls.h"
#include "editor/widgets/text_job.h"

namespace qb {
namespace {

constexpr float LABEL_SIZE = 9.5f;
constexpr float LABEL_SPACING = 1.2f;
// Below the middle by this much the label's baseline sits, which centres the
// capitals and digits of the label in the pill.
constexpr float BASELINE_BELOW_CENTRE = 3.4f;
// The smallest a label is drawn to fit before it is cut.
constexpr float MIN_LABEL_SIZE = 7.0f;

// The label laid out to fit `room` points of ink: at its size when it does,
// else smaller, in half-point steps (so few sizes are ever rasterised) down
// to MIN_LABEL_SIZE, and past that cut with an ellipsis. Its letter spacing
// shrinks with it.
gui::Galley fitted_label(Panel& panel, std::string_view label, gui::Colour colour, float room, float& size) {
    size = LABEL_SIZE;
    gui::Galley text = panel.gui.layout(text_job(label, EditorFont::MonoMedium, colour, size, LABEL_SPACING));
    const float ink = text.size.x - text.first_spacing;
    if (ink <= room) return text;
    size = std::max(MIN_LABEL_SIZE, std::floor(LABEL_SIZE * room / ink * 2.0f) / 2.0f);
    const float spacing = LABEL_SPACING * size / LABEL_SIZE;
    gui::LayoutJob job = text_job(label, EditorFont::MonoMedium, colour, size, spacing);
    job.wrap.max_width = room + spacing;
    job.wrap.max_rows = 1;
    job.wrap.break_anywhere = true;
    return panel.gui.layout(job);
}

}  // namespace

gui::Response pill_button(Panel& panel, const gui::Rect& rect, std::string_view id_text, std::string_view label,
                          gui::Colour colour, std::string_view tooltip) {
    const gui::Response r = clickable(panel, rect, gui::make_id(id_text), tooltip);
    // Whole ends: a radius of half the height, on a whole point.
    const float radius = std::clamp(std::round(rect.height() * 0.5f), 0.0f, 255.0f);
    panel.painter.rect_filled(rect, radius, scaled_by(colour, r.hovered ? 0.14f : 0.06f));
    panel.painter.rect_stroke(rect, radius, gui::Stroke{1.0f, scaled_by(colour, 0.7f)});
    // The label keeps clear of the outline's round ends by a quarter of their
    // radius, where they bend in beside its capitals. It may come from
    // outside (the update pill's version), so whatever it says, it stays in.
    float size = LABEL_SIZE;
    const gui::Galley text = fitted_label(panel, label, colour, rect.width() - 0.5f * radius, size);
    const gui::Vec2 centre = rect.center();
    panel.painter.galley(
        gui::Vec2{centred_left(text, centre.x), top_from_baseline(centre.y + BASELINE_BELOW_CENTRE, size)}, text);
    return r;
}

}  // namespace qb
