/*
 * Draws the TONE card's two rows: a formant switch that toggles the formant parameter through a
 * gesture, and a low-cut row driven by drag_param. Each row handles its input first and then
 * paints its frame, control and text, so the frame's fill follows this frame's hover. Live mode is
 * detected by comparing the mode index with LIVE. In Live the formant row only shows a tooltip and
 * a padlock, and is drawn as off whatever the parameter holds.
 */
#include "editor/sections/tone_card.h"

#include <numbers>

#include "editor/widgets/arc_points.h"
#include "editor/widgets/colour_ops.h"
#include "editor/widgets/controls.h"
#include "editor/widgets/drag_param.h"
#include "editor/widgets/number_text.h"
#include "editor/widgets/palette.h"
#include "editor/widgets/panel_text.h"
#include "editor/widgets/section_card.h"
#include "editor/widgets/text_job.h"
#include "lib/down_tuner_params.h"

namespace qb {
namespace {

constexpr std::int32_t LIVE = 1;
constexpr float ROW_RADIUS = 8.0f;
const gui::Rect FORMANT_ROW = gui::Rect::from_corners(494.0f, 198.0f, 686.0f, 226.0f);
const gui::Rect LOW_CUT_ROW = gui::Rect::from_corners(494.0f, 234.0f, 686.0f, 262.0f);
// Up to here the filter sits at the bottom of its range and does nothing.
constexpr float LOW_CUT_OFF_HZ = 20.5f;

// Fills the row with the base colour scaled by fill, and outlines it at 55 % of the base when on
// and 30 % when off.
void draw_row_frame(const gui::Painter& p, const gui::Rect& rect, gui::Colour base, float fill, bool on) {
    p.rect_filled(rect, ROW_RADIUS, scaled_by(base, fill));
    p.rect_stroke(rect, ROW_RADIUS, gui::Stroke{1.0f, scaled_by(base, on ? 0.55f : 0.3f)});
}

void draw_padlock(const gui::Painter& p) {
    constexpr float pi = std::numbers::pi_v<float>;
    p.rect_filled(gui::Rect::from_corners(668.0f, 210.0f, 676.0f, 216.5f), 1.0f, TEXT_MUTED);
    const gui::Stroke stroke{1.4f, TEXT_MUTED};
    // The shackle: an arc of radius 2.6 round (672, 208), whose ends at 669.4 and 674.6 are joined
    // to the body's top at y 210 by the two short legs.
    p.polyline(arc_points({672.0f, 208.0f}, 2.6f, pi, 2.0f * pi, 48), stroke);
    p.line_segment({669.4f, 208.0f}, {669.4f, 210.0f}, stroke);
    p.line_segment({674.6f, 208.0f}, {674.6f, 210.0f}, stroke);
}

void formant_row(Panel& panel, const DownTunerParams& params, fw::EditorContext& context) {
    const bool live = params.mode.index() == LIVE;
    const gui::Id id = gui::make_id("formant");
    bool on = false;
    bool hovered = false;
    if (live) {
        const gui::Response r = panel.gui.interact(FORMANT_ROW, id, gui::Sense::Hover);
        if (r.hovered) panel.gui.show_tooltip(r, "Formant is off in Live mode");
    } else {
        const gui::Response r = clickable(panel, FORMANT_ROW, id,
                                          "Formant: keeps the pickup and body resonances in place, like on a guitar "
                                          "that is really tuned down");
        on = params.formant.on();
        hovered = r.hovered;
        // Sends the opposite of the current state: 0 when on, 1 when off.
        if (r.clicked) send_gesture(context, params.formant, params.formant.on() ? 0.0f : 1.0f);
    }

    const gui::Painter& p = panel.painter;
    if (live) {
        draw_row_frame(p, FORMANT_ROW, TEXT_MUTED, 0.04f, false);
    } else {
        draw_row_frame(p, FORMANT_ROW, CYAN, hovered ? 0.1f : (on ? 0.07f : 0.035f), on);
    }
    gui::Colour track = on ? CYAN : gui::Colour::rgb(58, 54, 68);
    if (live) track = gui::Colour::rgb(42, 39, 51);
    p.rect_filled(gui::Rect::from_corners(504.0f, 204.0f, 534.0f, 220.0f), 8.0f, track);
    // The knob sits at 526 when on and at 512 when off, 8 points in from either end of the 504 to
    // 534 track.
    p.circle_filled({on ? 526.0f : 512.0f, 212.0f}, 6.0f,
                    live ? gui::Colour::rgb(119, 115, 127) : gui::Colour::rgb(233, 233, 238));
    draw_text(panel, text_job("FORMANT", EditorFont::MonoMedium, live ? TEXT_MUTED : TEXT_BRIGHT, 9.5f, 1.2f),
              Align::Left, 544.0f, 205.81f);
    if (live) draw_padlock(p);
}

void low_cut_row(Panel& panel, const DownTunerParams& params, UiState& ui, fw::EditorContext& context) {
    const gui::Response r = drag_param(panel, context, params.low_cut, LOW_CUT_ROW, 0.02f, "low-cut", ui);
    if (r.hovered)
        panel.gui.show_tooltip(r,
                               "Low cut on the shifted signal, so the lowered bass stays tight into a distorted amp. "
                               "Drag up or down, scroll, double-click for off");
    const float hz = params.low_cut.value();
    // Anything at or below 20.5 Hz counts as off: the row then reads OFF in muted text, and the
    // bar's fill takes the track colour.
    const bool on = hz > LOW_CUT_OFF_HZ;

    const gui::Painter& p = panel.painter;
    draw_row_frame(p, LOW_CUT_ROW, CYAN, r.hovered || r.dragged ? 0.1f : (on ? 0.07f : 0.035f), on);
    draw_text(panel, text_job("LOW CUT", EditorFont::MonoMedium, TEXT_BRIGHT, 9.5f, 1.2f), Align::Left, 504.0f,
              241.81f);
    p.rect_filled(gui::Rect::from_corners(578.0f, 247.0f, 622.0f, 250.0f), 2.0f, TRACK_FILL);
    // The fill spans 44 points times the normalised value: at 0.5 it ends at 578 + 22 = 600.
    p.rect_filled(gui::Rect::from_corners(578.0f, 247.0f, 578.0f + 44.0f * params.low_cut.normalized(), 250.0f), 2.0f,
                  on ? CYAN : TRACK_FILL);
    const auto text = on ? text_job(fixed_text(hz, 0) + " HZ", EditorFont::MonoMedium, CYAN, 9.0f, 0.8f)
                         : text_job("OFF", EditorFont::MonoMedium, TEXT_MUTED, 9.0f, 0.8f);
    draw_text(panel, text, Align::Right, 676.0f, 242.32f);
}

}  // namespace

void draw_tone_card(Panel& panel, const DownTunerParams& params, UiState& ui, fw::EditorContext& context) {
    draw_section_card(panel, TONE_CARD);
    formant_row(panel, params, context);
    low_cut_row(panel, params, ui, context);
}

}  // namespace qb
