#pragma once
// The two ways the editor derives a shade from an opaque colour. Both work on
// the painter's premultiplied bytes, so a scaled colour is a translucent tint
// of the same hue rather than a darker opaque one.
#include "platform/gui/geometry.h"

namespace qb {

// Every channel, alpha included, times f: the product rounded to single
// precision, plus 0.5, its whole part kept within 0..255.
gui::Colour scaled_by(gui::Colour c, float f);

// Red, green and blue moved the fraction t of the way from c to d, rounded
// half away from zero; opaque.
gui::Colour moved_toward(gui::Colour c, gui::Colour d, float t);

}  // namespace qb
