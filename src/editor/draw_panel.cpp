#include "editor/draw_panel.h"

#include "lib/down_tuner_params.h"
#include "scope/scope.h"

namespace qb {

// The sections of the window are drawn here in their order: header, mode
// badge and scope; main card, input and mode; drop knob and fine row; mix,
// tone and footswitch; version line. They come with their own changes; the
// panel itself already covers the window.
void draw_panel(Panel&, const DownTunerParams&, UiState&, const Scope&, fw::EditorContext&) {}

}  // namespace qb
