#pragma once
// The window's bottom-right corner: the plug-in's version, or, once the update
// check has found a newer one, a button that opens its download page.
#include <string>

#include "editor/widgets/panel.h"
#include "update_check/update_info.h"

namespace qb {

// Reads the check's result anew every frame, so a result that arrives while
// the window is open shows in the next frame.
void version_line(Panel& panel);

// What the update button says when the pointer rests on it: the new version,
// ours, and where the click leads, without the scheme and, when long, with
// its middle left out.
std::string update_tooltip(const UpdateInfo& update);

}  // namespace qb
