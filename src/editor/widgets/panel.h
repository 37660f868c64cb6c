#pragma once
// What every section and widget draws and handles its input on: the frame's
// toolkit context (interaction, input, fonts, URL opening) and the painter of
// the window's layer.
#include "platform/gui/context.h"

namespace qb {

struct Panel {
    gui::Context& gui;
    gui::Painter painter;
};

inline constexpr gui::Colour PANEL_FILL = gui::Colour::rgb(11, 10, 16);

}  // namespace qb
