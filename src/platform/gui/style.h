#pragma once
// The look of what the toolkit draws itself (tooltips), edited by the editor's
// theme. The toolkit starts from its dark theme.
#include <string>

#include "platform/gui/geometry.h"

namespace qb::gui {

struct TextStyle {
    std::string family;
    float size = 12.0f;
};

struct Style {
    bool dark = true;
    // Widest a tooltip's text runs before it wraps, in points.
    float tooltip_width = 500.0f;
    TextStyle body{"proportional", 12.5f};
    Colour window_fill = Colour::rgb(27, 27, 27);
    Stroke window_stroke{1.0f, Colour::rgb(60, 60, 60)};
    float window_corner_radius = 6.0f;
    // The text colour of non-interactive widgets.
    Stroke noninteractive_fg_stroke{1.0f, Colour::rgb(140, 140, 140)};
    // The outline around the control the keyboard has focused, a little
    // outside its rectangle; premultiplied like every colour here.
    Stroke focus_stroke{1.5f, Colour::rgba(166, 166, 166, 166)};
};

}  // namespace qb::gui
