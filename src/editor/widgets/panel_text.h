#pragma once
// Laying out a text and painting it where an element's description puts it:
// its left edge, its centre or its right edge at x, and its top at y.
#include "editor/widgets/panel.h"
#include "platform/gui/text_layout.h"

namespace qb {

enum class Align : std::uint8_t { Left, Centre, Right };

void draw_text(Panel& panel, const gui::LayoutJob& job, Align align, float x, float top);

}  // namespace qb
