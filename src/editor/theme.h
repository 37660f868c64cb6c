#pragma once
#include "platform/gui/style.h"

namespace qb {

// Edits the style in force, dark or light, for the editor: tooltips framed in
// the window fill and stroke with light grey body text in JetBrains Mono.
void apply_theme(gui::Style& style);

}  // namespace qb
