#pragma once
// The editor's outlined pill-shaped button: a translucent tint of its colour
// that deepens under the pointer, a thin outline and a centred label, drawn
// smaller or cut with an ellipsis where it would not fit.
#include <string_view>

#include "editor/widgets/panel.h"

namespace qb {

// Draws the pill over the rectangle in the opaque colour and registers it for
// clicks under the id made from `id_text`; while hovered it shows the
// pointing hand and, after a moment, the tooltip. The caller acts on a click.
gui::Response pill_button(Panel& panel, const gui::Rect& rect, std::string_view id_text, std::string_view label,
                          gui::Colour colour, std::string_view tooltip);

}  // namespace qb
