/*
 * Draws the DROP card's rotary selector and takes its input. draw_drop_card reads the parameter's
 * index once, so every part of the frame agrees on it. It then hit-tests the knob, handles its
 * drag, click and wheel, and paints the dots, the clickable labels, the body and the centre text.
 * Every edit goes through send_if_changed, which compares against the index last sent (ui.sent)
 * rather than the parameter alone. A drag opens its gesture and ui.sent on drag_started and closes
 * both on drag_stopped; each click and each wheel step is a gesture of its own.
 */
#include "editor/sections/drop_knob.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "editor/widgets/controls.h"
#include "editor/widgets/fan_mesh.h"
#include "editor/widgets/glow_disc.h"
#include "editor/widgets/palette.h"
#include "editor/widgets/panel_text.h"
#include "editor/widgets/section_card.h"
#include "editor/widgets/text_job.h"
#include "editor/widgets/wheel_steps.h"
#include "lib/down_tuner_params.h"

namespace qb {
namespace {

constexpr float PI = std::numbers::pi_v<float>;
// With screen y growing downward, 135 degrees points to the lower left. The 270-degree sweep ends
// at 405, the lower right, which leaves the unused quarter centred straight down.
constexpr float START_ANGLE = 3.0f * PI / 4.0f;
constexpr float SWEEP = 3.0f * PI / 2.0f;
// The octave: positions run 0..7, one for each of the eight DROP_LABELS.
constexpr std::int32_t LAST = 7;

// A 150-pixel square around KNOB_CENTRE, reaching 75 out. It covers the dot ring at 70 but only
// the inner part of each label's 30 by 20 rectangle, whose centre sits 88 out.
const gui::Rect KNOB_RECT = gui::Rect::from_corners(285.0f, 145.0f, 435.0f, 295.0f);
constexpr float DOT_RING = 70.0f;
constexpr float LABEL_RING = 88.0f;

// An index outside 1..7 is shown and stepped from as the first position.
std::int32_t drop_index(const DownTunerParams& params) {
    const std::int32_t k = params.drop.index();
    return k >= 1 && k <= LAST ? k : 0;
}

// Because y grows downward, growing angles move clockwise around KNOB_CENTRE.
gui::Vec2 on_ring(float radius, float angle) {
    return {KNOB_CENTRE.x + radius * std::cos(angle), KNOB_CENTRE.y + radius * std::sin(angle)};
}

// The index the next change is judged against: the value this gesture (or
// one still on its way) last sent, else the parameter's own.
std::int32_t base_index(const DownTunerParams& params, UiState& ui) {
    // Rounded to the nearest index, so a normalised value that converts back to 2.9999 still
    // counts as 3.
    const std::int32_t k =
        static_cast<std::int32_t>(std::lround(params.drop.value_from_normalized(ui.sent.base(params.drop))));
    return k >= 1 && k <= LAST ? k : 0;
}

// A value only when it differs from the index the parameter has or is about
// to have: a drag that stays within one position sends nothing more.
void send_if_changed(fw::EditorContext& context, UiState& ui, const DownTunerParams& params, std::int32_t k) {
    if (k != base_index(params, ui))
        send_value(context, ui, params.drop, params.drop.normalized_from_value(static_cast<float>(k)));
}

void handle_knob(Panel& panel, const gui::Response& r, const DownTunerParams& params, UiState& ui,
                 fw::EditorContext& context) {
    hover_feedback(panel, r, fw::CursorIcon::Grab, "Drag, click a value or use the mouse wheel");
    // The drag's gesture stays open across frames, and ui.sent is opened with it so that
    // base_index follows this drag's own sends.
    if (r.drag_started) {
        context.begin_gesture(params.drop);
        ui.sent.open(params.drop);
    }
    // A keyboard activation has no pointer position, and the knob no value
    // to take without one.
    if ((r.dragged || r.clicked) && r.interact_pointer_pos) {
        // A click opens and closes its own gesture around its one send. During a drag, the gesture
        // opened on drag_started is used instead.
        if (r.clicked) context.begin_gesture(params.drop);
        send_if_changed(context, ui, params, drop_index_at(*r.interact_pointer_pos));
        if (r.clicked) context.end_gesture(params.drop);
    }
    if (r.drag_stopped) {
        context.end_gesture(params.drop);
        ui.sent.close(params.drop);
    }
    // The wheel acts only while the pointer is over the knob. ui.wheel_remainder is handed to
    // wheel_steps together with the raw scroll delta.
    if (!r.hovered) return;
    const std::int32_t steps = wheel_steps(panel.gui.raw_scroll_delta(), ui.wheel_remainder);
    if (steps == 0) return;
    context.begin_gesture(params.drop);
    // The sum is taken in 64 bits before clamping to 0..7, so a large step count cannot overflow.
    // For example, base 6 plus 3 steps gives 9, clamped to 7. At either end the gesture still
    // opens and closes with nothing sent.
    const std::int64_t to = std::clamp<std::int64_t>(std::int64_t{base_index(params, ui)} + steps, 0, LAST);
    send_if_changed(context, ui, params, static_cast<std::int32_t>(to));
    context.end_gesture(params.drop);
}

// Thirty-one dots, one every 9 degrees, are lit up to the shown position's angle; the 0.001 keeps
// a dot that falls exactly on it lit. Position 3 sits about 115.7 degrees into the sweep, so dots
// 0..12 are lit. Position 0 lights only the first dot.
void draw_dots(Panel& panel, std::int32_t frame_index) {
    const float lit_to = drop_index_angle(frame_index) + 0.001f;
    for (int i = 0; i <= 30; ++i) {
        const float a = START_ANGLE + static_cast<float>(i) * SWEEP / 30.0f;
        panel.painter.circle_filled(on_ring(DOT_RING, a), 1.6f, a <= lit_to ? LIGHT : gui::Colour::rgb(52, 49, 61));
    }
}

void draw_labels(Panel& panel, const DownTunerParams& params, UiState& ui, fw::EditorContext& context,
                 std::int32_t frame_index) {
    for (std::int32_t k = 0; k <= LAST; ++k) {
        const float phi = drop_index_angle(k);
        const gui::Vec2 c = on_ring(LABEL_RING, phi);
        const gui::Rect rect = gui::Rect::from_corners(c.x - 15.0f, c.y - 10.0f, c.x + 15.0f, c.y + 10.0f);
        const auto slot = static_cast<std::size_t>(k);
        // Each label's text is unique among the eight, so it makes a distinct id.
        const gui::Response r =
            panel.gui.interact(rect, gui::make_id("drop-label", DROP_LABELS[slot]), gui::Sense::Click);
        hover_feedback(panel, r, fw::CursorIcon::PointingHand, {});
        if (r.clicked) {
            context.begin_gesture(params.drop);
            send_if_changed(context, ui, params, k);
            context.end_gesture(params.drop);
        }

        gui::LayoutJob job;
        float size = 9.0f;
        if (k == frame_index) {
            // A soft red glow under the selected position's dot.
            const gui::Vec2 dot = on_ring(DOT_RING, phi);
            // Four circles of shrinking radius and rising opacity stack into the glow, topped by
            // the accent dot.
            panel.painter.circle_filled(dot, 12.0f, gui::Colour::rgba(14, 1, 3, 15));
            panel.painter.circle_filled(dot, 9.0f, gui::Colour::rgba(28, 3, 7, 31));
            panel.painter.circle_filled(dot, 6.5f, gui::Colour::rgba(51, 5, 13, 56));
            panel.painter.circle_filled(dot, 3.0f, ACCENT);
            size = 10.0f;
            job = text_job(DROP_LABELS[slot], EditorFont::MonoBold, TEXT_BRIGHT, size, 0.0f);
        } else {
            job = text_job(DROP_LABELS[slot], EditorFont::MonoRegular,
                           r.hovered ? gui::Colour::rgb(205, 205, 205) : TEXT_MUTED, size, 0.0f);
        }
        // The text's baseline sits 3.5 below the ring point, which centres the label on it by eye.
        draw_text(panel, job, Align::Centre, c.x, top_from_baseline(c.y + 3.5f, size));
    }
}

void draw_body(Panel& panel, std::int32_t frame_index, bool lit) {
    const gui::Painter& p = panel.painter;
    // The shadow is offset 4 pixels below the knob's centre and reaches 2 past the body.
    p.circle_filled(gui::Vec2{360.0f, 224.0f}, 60.0f, gui::Colour::rgba(0, 0, 0, 110));
    p.circle_filled(KNOB_CENTRE, 58.0f, gui::Colour::rgb(27, 27, 34));
    // Grip ticks around the edge, alternately light and dark.
    for (int i = 0; i < 120; ++i) {
        const float a = 2.0f * PI * static_cast<float>(i) / 120.0f;
        p.line_segment(on_ring(54.0f, a), on_ring(58.0f, a),
                       gui::Stroke{1.0f, i % 2 == 0 ? gui::Colour::rgb(74, 74, 74) : gui::Colour::rgb(21, 21, 21)});
    }
    glow_disc(p, KNOB_CENTRE, 54.0f, lit ? 1.08f : 1.0f);
    p.circle_filled(KNOB_CENTRE, 41.0f, gui::Colour::rgba(0, 0, 0, 128));
    // The cap's hub sits above its centre, so its lighter colour is toward
    // the top.
    std::array<FanPoint, 66> cap;
    // The fan is the hub plus 65 rim points. The last rim point (j = 64, a full turn) repeats the
    // first and so closes the fan. The hub is 11.7 above the centre.
    cap[0] = FanPoint{gui::Vec2{360.0f, 208.3f}, gui::Colour::rgb(22, 21, 28)};
    for (int j = 0; j <= 64; ++j)
        cap[static_cast<std::size_t>(j) + 1] =
            FanPoint{on_ring(39.0f, 2.0f * PI * static_cast<float>(j) / 64.0f), gui::Colour::rgb(7, 6, 10)};
    paint_fan(p, cap);
    p.circle_stroke(KNOB_CENTRE, 39.0f, gui::Stroke{1.5f, gui::Colour::rgb(0, 0, 0)});
    p.circle_stroke(KNOB_CENTRE, 38.0f, gui::Stroke{1.0f, gui::Colour::rgba(64, 64, 64, 13)});
    const float phi = drop_index_angle(frame_index);
    // A wide translucent stroke under a narrow accent one gives the pointer line a soft edge.
    p.line_segment(on_ring(43.0f, phi), on_ring(52.0f, phi), gui::Stroke{6.0f, gui::Colour::rgba(58, 6, 15, 64)});
    p.line_segment(on_ring(43.0f, phi), on_ring(52.0f, phi), gui::Stroke{3.0f, ACCENT});
}

void draw_centre(Panel& panel, std::int32_t frame_index) {
    const auto slot = static_cast<std::size_t>(frame_index);
    // The octave reads as the semitones it lowers by.
    const std::string value = frame_index == LAST ? "-12" : DROP_LABELS[slot];
    // The digits -1..-7 are two characters and take 32. The octave's "-12" is three characters and
    // takes 26 so that it fits.
    const float size = value.size() == 2 ? 32.0f : 26.0f;
    draw_text(panel, text_job(value, EditorFont::Title, TEXT_BRIGHT, size, 0.0f), Align::Centre, KNOB_CENTRE.x,
              229.0f - 0.984f * size);
    const std::string note = std::string("ST \u00B7 ") + DROP_NOTES[slot];
    draw_text(panel, text_job(note, EditorFont::MonoMedium, TEXT_MUTED, 8.0f, 1.4f), Align::Centre, KNOB_CENTRE.x,
              236.84f);
}

}  // namespace

// Not clamped. For example, k = 7 gives START_ANGLE plus the full SWEEP.
float drop_index_angle(std::int32_t k) { return START_ANGLE + static_cast<float>(k) * SWEEP / 7.0f; }

std::int32_t drop_index_at(gui::Vec2 p) {
    const float theta = std::atan2(p.y - KNOB_CENTRE.y, p.x - KNOB_CENTRE.x);
    // atan2 gives -pi..pi. The fmod and the wrap put the angle past START_ANGLE into [0, 2 pi).
    float a = std::fmod(theta - START_ANGLE, 2.0f * PI);
    if (a < 0.0f) a += 2.0f * PI;
    // Beyond the sweep lies the gap. Straight down is 7 pi/4 past the start, and the gap splits
    // there.
    if (a > SWEEP) return a <= 7.0f * PI / 4.0f ? LAST : 0;
    // For example, a pointer straight right of the centre (which includes a pointer exactly on the
    // centre, where atan2 gives 0) is 225 degrees in. 225/270 × 7 = 5.83 rounds to position 6.
    return static_cast<std::int32_t>(std::round(a / SWEEP * 7.0f));
}

void draw_drop_card(Panel& panel, const DownTunerParams& params, UiState& ui, fw::EditorContext& context) {
    draw_section_card(panel, DROP_CARD);
    const std::int32_t frame_index = drop_index(params);
    // The labels come after the knob, so they win the pointer where their
    // rectangles overlap it.
    const gui::Response knob = panel.gui.interact(KNOB_RECT, gui::make_id("drop-knob"), gui::Sense::ClickAndDrag);
    handle_knob(panel, knob, params, ui, context);
    draw_dots(panel, frame_index);
    draw_labels(panel, params, ui, context, frame_index);
    // The body glows while the knob is hovered or being dragged.
    draw_body(panel, frame_index, knob.hovered || knob.dragged);
    draw_centre(panel, frame_index);
}

}  // namespace qb
