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

}  // namespace

gui::Response pill_button(Panel& panel, const gui::Rect& rect, std::string_view id_text, std::string_view label,
                          gui::Colour colour, std::string_view tooltip) {
    const gui::Response r = clickable(panel, rect, gui::make_id(id_text), tooltip);
    // Whole ends: a radius of half the height, on a whole point.
    const float radius = std::clamp(std::round(rect.height() * 0.5f), 0.0f, 255.0f);
    panel.painter.rect_filled(rect, radius, scaled_by(colour, r.hovered ? 0.14f : 0.06f));
    panel.painter.rect_stroke(rect, radius, gui::Stroke{1.0f, scaled_by(colour, 0.7f)});
    const gui::Galley text =
        panel.gui.layout(text_job(label, EditorFont::MonoMedium, colour, LABEL_SIZE, LABEL_SPACING));
    const gui::Vec2 centre = rect.center();
    panel.painter.galley(
        gui::Vec2{centred_left(text, centre.x), top_from_baseline(centre.y + BASELINE_BELOW_CENTRE, LABEL_SIZE)}, text);
    return r;
}

}  // namespace qb
