/*
 * Draws the FINE row and edits the fine-tune parameter from three places. The first is the
 * drag_param value box. The two step buttons send one cent from the whole cent last sent, clamped
 * to ±50. The painting that follows reads the parameter's own value, rounded, for the outline, the
 * label and the bar. The box is interacted with before the buttons, and the box's fill is painted
 * after them.
 */
#include "editor/sections/fine_row.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "editor/widgets/controls.h"
#include "editor/widgets/drag_param.h"
#include "editor/widgets/number_text.h"
#include "editor/widgets/palette.h"
#include "editor/widgets/panel_text.h"
#include "editor/widgets/text_job.h"
#include "lib/down_tuner_params.h"

namespace qb {
namespace {

// A 52 by 20 box centred on x = 360.
const gui::Rect BOX = gui::Rect::from_corners(334.0f, 330.0f, 386.0f, 350.0f);
// The buttons' clamp and the bar's scale: 50 cents fills half the box's width, 26 pixels.
constexpr float MAX_CENTS = 50.0f;

// glyph also keys the button's id; centre_x places the glyph; cents is the step sent per click.
struct StepButton {
    const char* glyph;
    gui::Rect rect;
    float centre_x;
    float cents;
    const char* tooltip;
};

constexpr float BUTTON_TOP = 330.0f;
constexpr float BUTTON_BOTTOM = 350.0f;
const StepButton STEP_DOWN{"<", gui::Rect::from_corners(312.0f, BUTTON_TOP, 330.0f, BUTTON_BOTTOM), 321.0f, -1.0f,
                           "One cent down"};
const StepButton STEP_UP{">", gui::Rect::from_corners(390.0f, BUTTON_TOP, 408.0f, BUTTON_BOTTOM), 399.0f, 1.0f,
                         "One cent up"};

// "+12 CT", "-7 CT": a sign always, no decimals.
std::string signed_cents(float v) {
    // Only a positive value gets a "+". It is called only when the rounded value is not zero.
    std::string text(v > 0.0f ? "+" : "");
    text += fixed_text(v, 0);
    text += " CT";
    return text;
}

void step_button(Panel& panel, const StepButton& b, const fw::Param& fine, UiState& ui, fw::EditorContext& context) {
    const gui::Response r = clickable(panel, b.rect, gui::make_id("fine-step", b.glyph), b.tooltip);
    if (r.clicked) {
        // From the whole cent of the value last sent, so quick clicks each
        // count even before the first has reached the parameter. The clamped
        // value goes out even when it changes nothing.
        const float from = std::round(fine.value_from_normalized(ui.sent.base(fine)));
        // For example, a last-sent 49.6 rounds to 50. Adding 1 gives 51, which clamps back to 50
        // and is still sent.
        const float to = std::clamp(from + b.cents, -MAX_CENTS, MAX_CENTS);
        send_edit(context, ui, fine, fine.normalized_from_value(to));
    }
    const auto job = text_job(b.glyph, EditorFont::MonoBold, r.hovered ? TEXT_BRIGHT : TEXT_MUTED, 10.0f, 0.0f);
    draw_text(panel, job, Align::Centre, b.centre_x, 333.3f);
}

}  // namespace

void draw_fine_row(Panel& panel, const DownTunerParams& params, UiState& ui, fw::EditorContext& context) {
    // Sensitivity 0.01 per drag unit, keyed "fine" within ui.
    const gui::Response box = drag_param(panel, context, params.fine, BOX, 0.01f, "fine", ui);
    if (box.hovered)
        panel.gui.show_tooltip(
            box,
            "Fine tune, +-50 cents on top of the drop, for a band not at A440. Drag up or down, scroll, "
            "double-click for 0");
    // Plus zero, so a value that rounds to zero from below reads as zero.
    const float v = std::round(params.fine.value()) + 0.0f;
    const bool offset = v != 0.0f;

    step_button(panel, STEP_DOWN, params.fine, ui, context);
    step_button(panel, STEP_UP, params.fine, ui, context);
    draw_text(panel, text_job("FINE", EditorFont::MonoMedium, TEXT_MUTED, 8.0f, 1.6f), Align::Right, 306.0f, 334.84f);

    const gui::Painter& p = panel.painter;
    p.rect_filled(BOX, 10.0f, WELL_FILL);
    gui::Colour outline = gui::Colour::rgb(36, 34, 44);
    // A non-zero offset's amber outline wins over the hover outline.
    if (offset) {
        outline = gui::Colour::rgba(204, 143, 57, 204);
    } else if (box.hovered || box.dragged) {
        outline = TEXT_MUTED;
    }
    p.rect_stroke(BOX, 10.0f, gui::Stroke{1.0f, outline});
    const auto text = offset ? text_job(signed_cents(v), EditorFont::MonoMedium, AMBER, 8.5f, 0.4f)
                             : text_job("0 CT", EditorFont::MonoMedium, TEXT_MUTED, 8.5f, 0.4f);
    draw_text(panel, text, Align::Centre, 360.0f, 334.83f);

    p.rect_filled(gui::Rect::from_corners(334.0f, 355.0f, 386.0f, 357.0f), 1.0f, TRACK_FILL);
    if (offset) {
        // For example, v = -25 gives 360 − 13 = 347, and the bar spans 347..360. min and max order
        // the corners for either sign.
        const float end = 360.0f + v * 26.0f / MAX_CENTS;
        p.rect_filled(gui::Rect::from_corners(std::min(360.0f, end), 355.0f, std::max(360.0f, end), 357.0f), 1.0f,
                      AMBER);
    }
    // A one-pixel centre tick, painted last so it stays visible over the bar.
    p.rect_filled(gui::Rect::from_corners(359.5f, 354.0f, 360.5f, 358.0f), 0.0f, TEXT_MUTED);
}

}  // namespace qb
