/*
 * Draws the MIX card: a percentage read from the mix parameter, then a slider that turns clicks,
 * drags, double-clicks and wheel steps into edits of that parameter. Input is handled before the
 * slider is painted. The thumb is placed from the parameter's normalised value, so it shows what
 * the host holds rather than what was just sent. Each drag runs inside a gesture, paired with
 * opening and closing the parameter's entry in ui.sent. Wheel steps start from ui.sent.base, so
 * fast turns add up.
 */
#include "editor/sections/mix_card.h"

#include <algorithm>

#include "editor/widgets/controls.h"
#include "editor/widgets/fan_mesh.h"
#include "editor/widgets/glow_disc.h"
#include "editor/widgets/number_text.h"
#include "editor/widgets/palette.h"
#include "editor/widgets/panel_text.h"
#include "editor/widgets/section_card.h"
#include "editor/widgets/text_job.h"
#include "editor/widgets/wheel_steps.h"
#include "lib/down_tuner_params.h"

namespace qb {
namespace {

const gui::Rect SLIDER = gui::Rect::from_corners(494.0f, 126.0f, 686.0f, 156.0f);
// The value span; the track reaches 6 points beyond both ends, under the
// thumb's half width.
constexpr float SPAN_LEFT = 506.0f;
constexpr float SPAN_WIDTH = 168.0f;
constexpr float WHEEL_STEP_VALUE = 0.02f;

// Maps a pointer x to a normalised value so that the thumb's centre sits under the pointer: x =
// 590 gives (590 - 506) / 168 = 0.5, and anything left of 506 or right of 674 clamps to 0 or 1.
float value_at(float x) { return std::clamp((x - SPAN_LEFT) / SPAN_WIDTH, 0.0f, 1.0f); }

void handle(Panel& panel, const gui::Response& r, const fw::Param& mix, UiState& ui, fw::EditorContext& context) {
    if (r.double_clicked) {
        send_edit(context, ui, mix, mix.default_normalized());
    } else {
        // The gesture begins before the first drag value is sent, and the sent entry is opened so
        // every step of the drag starts from the last value it sent.
        if (r.drag_started) {
            context.begin_gesture(mix);
            ui.sent.open(mix);
        }
        // Every frame of the drag, also while the pointer rests.
        if (r.dragged && r.interact_pointer_pos) send_value(context, ui, mix, value_at(r.interact_pointer_pos->x));
        if (r.drag_stopped) {
            context.end_gesture(mix);
            ui.sent.close(mix);
        }
        if (r.clicked && r.interact_pointer_pos) send_edit(context, ui, mix, value_at(r.interact_pointer_pos->x));
    }
    if (!r.hovered) return;
    // Wheel steps count only while the pointer is over the slider; with a base of 0.5 and three
    // steps the edit is 0.5 + 0.02 * 3 = 0.56, clamped to 0..1.
    const std::int32_t steps = wheel_steps(panel.gui.raw_scroll_delta(), ui.wheel_remainder);
    if (steps != 0)
        send_edit(context, ui, mix,
                  std::clamp(ui.sent.base(mix) + WHEEL_STEP_VALUE * static_cast<float>(steps), 0.0f, 1.0f));
}

void draw_slider(const gui::Painter& p, float value, bool lit) {
    const float x = SPAN_LEFT + SPAN_WIDTH * value;
    p.rect_filled(gui::Rect::from_corners(500.0f, 139.0f, 680.0f, 142.0f), 2.0f, TRACK_FILL);
    const gui::Colour dim = gui::Colour::rgb(107, 104, 120);
    paint_quad(p, {{{500.0f, 139.0f}, dim}, {{x, 139.0f}, LIGHT}, {{x, 142.0f}, LIGHT}, {{500.0f, 142.0f}, dim}});

    p.rect_filled(gui::Rect::from_corners(x - 6.0f, 131.0f, x + 6.0f, 153.0f), 3.0f, gui::Colour::rgba(0, 0, 0, 130));
    const float level = lit ? 1.0f : 0.9f;
    const gui::Colour top = glow_colour(0.97f * level);
    const gui::Colour bottom = glow_colour(0.4f * level);
    paint_quad(p, {{{x - 6.0f, 129.0f}, top},
                   {{x + 6.0f, 129.0f}, top},
                   {{x + 6.0f, 151.0f}, bottom},
                   {{x - 6.0f, 151.0f}, bottom}});
    p.rect_stroke(gui::Rect::from_corners(x - 6.0f, 129.0f, x + 6.0f, 151.0f), 3.0f,
                  gui::Stroke{1.0f, gui::Colour::rgba(0, 0, 0, 150)});
    for (const float y : {136.0f, 140.0f, 144.0f})
        p.line_segment({x - 3.0f, y}, {x + 3.0f, y}, gui::Stroke{1.0f, gui::Colour::rgba(0, 0, 0, 115)});
}

}  // namespace

void draw_mix_card(Panel& panel, const DownTunerParams& params, UiState& ui, fw::EditorContext& context) {
    draw_section_card(panel, MIX_CARD);
    const std::string percent = fixed_text(100.0f * params.mix.value(), 0) + "%";
    draw_text(panel, text_job(percent, EditorFont::MonoMedium, TEXT_BRIGHT, 11.0f, 0.0f), Align::Right, 682.0f,
              109.78f);

    const gui::Response r = panel.gui.interact(SLIDER, gui::make_id("mix"), gui::Sense::ClickAndDrag);
    hover_feedback(panel, r, fw::CursorIcon::ResizeHorizontal, "Dry / shifted balance. Double-click to reset");
    handle(panel, r, params.mix, ui, context);
    draw_slider(panel.painter, params.mix.normalized(), r.hovered || r.dragged);
}

}  // namespace qb
