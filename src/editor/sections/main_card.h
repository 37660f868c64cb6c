#pragma once
// The main card that carries every control, with a screw head in each corner.
#include "editor/widgets/panel.h"

namespace qb {

void draw_main_card(Panel& panel);

}  // namespace qb
