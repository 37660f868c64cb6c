/*
 * Overwrites the tooltip width, body font, window fill, stroke, corner radius and foreground
 * stroke in the given style.
 */
#include "editor/theme.h"

namespace qb {

void apply_theme(gui::Style& style) {
    style.tooltip_width = 250.0f;
    style.body = gui::TextStyle{"mono", 9.5f};
    style.window_fill = gui::Colour::rgb(26, 25, 32);
    style.window_stroke = gui::Stroke{1.0f, gui::Colour::rgb(44, 41, 53)};
    style.window_corner_radius = 8.0f;
    style.noninteractive_fg_stroke = gui::Stroke{1.0f, gui::Colour::rgb(215, 215, 215)};
}

}  // namespace qb
