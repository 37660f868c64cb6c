#include "editor/draw_panel.h"

#include "editor/text_job.h"
#include "lib/down_tuner_params.h"
#include "scope/scope.h"

namespace qb {
namespace {

// The logo's place in the header, and the part of the 640-pixel raster shown
// there: the word mark cropped to the area's aspect ratio.
const gui::Rect LOGO_AREA = gui::Rect::from_corners(14.0f, 11.0f, 106.12885f, 37.0f);
const gui::Rect LOGO_UV = gui::Rect::from_corners(0.1f, 0.15090543f, 0.890625f, 0.8692153f);
constexpr gui::Colour LOGO_TINT = gui::Colour::rgb(225, 225, 225);
constexpr gui::Colour TEXT_BRIGHT = gui::Colour::rgb(242, 242, 245);

// The maker's logo, or its name in text while there is no logo texture.
void draw_logo(Panel& panel, const UiState& ui) {
    if (ui.logo) {
        panel.painter.image(ui.logo->id(), LOGO_AREA, LOGO_UV, LOGO_TINT);
        return;
    }
    const gui::Galley name = panel.gui.layout(text_job("TESSALOOM", EditorFont::MonoBold, TEXT_BRIGHT, 11.0f, 1.0f));
    panel.painter.galley(gui::Vec2{14.0f, 16.78f}, name);
}

}  // namespace

// The sections of the window in their order: header (logo, title, subtitle),
// mode badge and scope; main card, input and mode; drop knob and fine row;
// mix, tone and footswitch; version line. So far the header has its logo.
void draw_panel(Panel& panel, const DownTunerParams&, UiState& ui, const Scope&, fw::EditorContext&) {
    draw_logo(panel, ui);
}

}  // namespace qb
