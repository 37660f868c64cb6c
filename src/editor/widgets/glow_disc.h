#pragma once
// The shaded metal disc of the drop knob and the footswitch: a fan whose rim
// is lit from the upper right and the lower left, with faint rings turned
// into its face. Its brightness follows a level, so hovering or pressing
// can lighten or darken it.
#include "platform/gui/painter.h"

namespace qb {

// A neutral grey with a hint of blue, from rgb(40,40,48) at level 0 to
// rgb(214,214,222) at level 1 and above.
gui::Colour glow_colour(float level);

void glow_disc(const gui::Painter& painter, gui::Vec2 centre, float radius, float level);

}  // namespace qb
