/*
 * Draws the header band. draw_header paints the logo and then the title. The logo is the ui.logo
 * texture when one is loaded, otherwise the name in text, and a click on either opens MAKER_URL.
 * The title and subtitle are centred on x = 360. draw_mode_badge is separate: it lays out the
 * mode's text first, sizes a rounded box to it with the right edge fixed, and tints both from
 * MODE_COLOURS.
 */
#include "editor/sections/header.h"

#include <string>

#include "base/product.h"
#include "editor/sections/mode_texts.h"
#include "editor/widgets/colour_ops.h"
#include "editor/widgets/controls.h"
#include "editor/widgets/palette.h"
#include "editor/widgets/text_job.h"
#include "lib/down_tuner_params.h"

namespace qb {
namespace {

// The logo's place in the header, and the part of the 640-pixel raster shown
// there: the word mark cropped to the area's aspect ratio.
const gui::Rect LOGO_AREA = gui::Rect::from_corners(14.0f, 11.0f, 106.12885f, 37.0f);
// The texture coordinates 0.1 to 0.890625 of the 640-pixel width cover pixels 64 to 570.
const gui::Rect LOGO_UV = gui::Rect::from_corners(0.1f, 0.15090543f, 0.890625f, 0.8692153f);
constexpr gui::Colour LOGO_TINT = gui::Colour::rgb(225, 225, 225);
constexpr gui::Colour LOGO_TINT_HOVERED = gui::Colour::rgb(255, 255, 255);

constexpr float TITLE_SIZE = 24.0f;
constexpr float TITLE_SPACING = 0.5f;
constexpr float CENTRE_X = 360.0f;

constexpr float BADGE_RIGHT = 706.0f;

// The maker's name links like the logo it stands in for.
void draw_logo(Panel& panel, const UiState& ui) {
    const gui::Response r = clickable(panel, LOGO_AREA, gui::make_id("maker-logo"), maker_host_name());
    if (r.clicked) panel.gui.open_url(std::string(MAKER_URL));
    // The hovered tint is full white, the resting one a slightly dimmer grey.
    if (ui.logo) {
        panel.painter.image(ui.logo->id(), LOGO_AREA, LOGO_UV, r.hovered ? LOGO_TINT_HOVERED : LOGO_TINT);
        return;
    }
    // Without a loaded texture, the name stands in at the logo's place.
    const gui::Galley name = panel.gui.layout(text_job("TESSALOOM", EditorFont::MonoBold, TEXT_BRIGHT, 11.0f, 1.0f));
    panel.painter.galley(gui::Vec2{14.0f, 16.78f}, name);
}

void draw_title(Panel& panel) {
    gui::LayoutJob job = text_job("QUILL", EditorFont::Title, TEXT_BRIGHT, TITLE_SIZE, TITLE_SPACING);
    // "BEND" is appended in the same font, size and spacing but in the accent, so the title reads
    // as one word in two colours.
    job.append("BEND", 0.0f, gui::TextFormat{family_name(EditorFont::Title), TITLE_SIZE, TITLE_SPACING, ACCENT});
    const gui::Galley title = panel.gui.layout(job);
    panel.painter.galley(gui::Vec2{centred_left(title, CENTRE_X), 3.384f}, title);

    const gui::Galley subtitle =
        panel.gui.layout(text_job("POLYPHONIC DOWN-TUNER", EditorFont::MonoMedium, TEXT_SOFT, 8.0f, 1.8f));
    panel.painter.galley(gui::Vec2{centred_left(subtitle, CENTRE_X), 33.84f}, subtitle);
}

}  // namespace

std::string_view maker_host_name() {
    std::string_view host = MAKER_URL;
    if (host.starts_with("https://")) host.remove_prefix(8);
    return host.substr(0, host.find('/'));
}

void draw_header(Panel& panel, const UiState& ui) {
    draw_logo(panel, ui);
    draw_title(panel);
}

void draw_mode_badge(Panel& panel, const DownTunerParams& params) {
    const std::int32_t mode = params.mode.index();
    // The same slot picks both the colour and, through header_badge_text, the text.
    const gui::Colour c = MODE_COLOURS[mode_slot(mode)];
    const gui::Galley text = panel.gui.layout(text_job(header_badge_text(mode), EditorFont::MonoMedium, c, 8.5f, 0.8f));
    // The box grows to the left with its text, its right edge fixed.
    const float width = text.size.x + 20.0f;
    const gui::Rect box = gui::Rect::from_corners(BADGE_RIGHT - width, 14.0f, BADGE_RIGHT, 34.0f);
    // The fill is the badge's colour scaled by 0.08 and the outline the same colour scaled by 0.6.
    panel.painter.rect_filled(box, 10.0f, scaled_by(c, 0.08f));
    panel.painter.rect_stroke(box, 10.0f, gui::Stroke{1.0f, scaled_by(c, 0.6f)});
    panel.painter.galley(gui::Vec2{centred_left(text, BADGE_RIGHT - width / 2.0f), 18.83f}, text);
}

}  // namespace qb
