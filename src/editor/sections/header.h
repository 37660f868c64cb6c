#pragma once
// The window's top band: the maker's logo, which links to the maker's web
// site, the product's title and subtitle, and the badge naming the mode.
#include <string_view>

#include "editor/ui_state.h"
#include "editor/widgets/panel.h"

namespace qb {

class DownTunerParams;

// The host name of the maker's web address, which the logo shows as its tooltip.
std::string_view maker_host_name();

void draw_header(Panel& panel, const UiState& ui);
void draw_mode_badge(Panel& panel, const DownTunerParams& params);

}  // namespace qb
