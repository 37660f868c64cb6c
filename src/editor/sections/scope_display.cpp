/*
 * Keeps the scope strip's traces, trigger window and automatic gain up to date and draws them.
 * step_scope reads the newest samples into UiState. It finds the window start with
 * scope_window_start and the window's peak with scope_peak, and eases ui.scope_gain with
 * next_scope_gain. The stepped flag lets a tick step without drawing; draw_scope_traces steps by
 * itself only when no step is pending, then clears the flag. Background and traces are drawn
 * separately, so the traces alone can be repainted inside TRACE_CLIP.
 */
#include "editor/sections/scope_display.h"

#include <algorithm>
#include <cmath>

#include "editor/widgets/colour_ops.h"
#include "editor/widgets/palette.h"
#include "editor/widgets/scope_trace.h"
#include "editor/widgets/text_job.h"
#include "scope/scope.h"

namespace qb {
namespace {

const gui::Rect STRIP = gui::Rect::from_corners(10.0f, 50.0f, 710.0f, 84.0f);
// One point inside the strip's outline, so the traces never paint over it;
// the part of the strip that a repaint of the traces covers.
const gui::Rect& TRACE_CLIP = SCOPE_REPAINT;
constexpr float CENTRE_Y = 67.0f;
// Points from the centre line to the strip's drawable edge at gain 1.
constexpr float HALF_HEIGHT = 13.0f;
// The trigger search stops at 399 and the untriggered window starts at 400, so with TRACE_LEN
// traces the 300-point window ends within the 700 kept: 400 + 300 = 700.
constexpr std::size_t LAST_TRIGGER = 399;
constexpr std::size_t UNTRIGGERED_START = 400;

void draw_grid(const gui::Painter& clipped) {
    const gui::Stroke grid{1.0f, gui::Colour::rgba(53, 53, 53, 9)};
    // 34 vertical lines every 20 points, from x = 30 to x = 690, clipped to the trace area.
    for (int m = 1; m <= 34; ++m) {
        const float x = 10.0f + 20.0f * static_cast<float>(m);
        clipped.line_segment({x, STRIP.min.y}, {x, STRIP.max.y}, grid);
    }
    clipped.line_segment({STRIP.min.x, CENTRE_Y}, {STRIP.max.x, CENTRE_Y}, {1.0f, gui::Colour::rgba(69, 69, 69, 15)});
}

void draw_label(Panel& panel, const gui::Rect& box, float centre_x, const char* text, gui::Colour colour) {
    panel.painter.rect_filled(box, 2.0f, scaled_by(WELL_FILL, 0.85f));
    const gui::Galley g = panel.gui.layout(text_job(text, EditorFont::MonoBold, colour, 7.0f, 0.8f));
    panel.painter.galley(gui::Vec2{centred_left(g, centre_x), 56.36f}, g);
}

}  // namespace

std::size_t scope_window_start(std::span<const float> in_trace) {
    const std::size_t last = in_trace.empty() ? 0 : std::min(LAST_TRIGGER, in_trace.size() - 1);
    // Scans downward from the highest candidate, so the latest rising crossing wins; with an empty
    // trace last is 0 and the loop does not run.
    for (std::size_t j = last; j >= 1; --j)
        if (in_trace[j - 1] < 0.0f && in_trace[j] >= 0.0f) return j;
    return UNTRIGGERED_START;
}

float scope_peak(std::span<const float> in_trace, std::span<const float> out_trace, std::size_t start) {
    float peak = 0.0f;
    // The end is clamped to both traces, so a late start or a short span reads no further than the
    // traces hold.
    const std::size_t end = std::min({start + SCOPE_WINDOW, in_trace.size(), out_trace.size()});
    for (std::size_t k = start; k < end; ++k) {
        for (const float v : {in_trace[k], out_trace[k]})
            if (std::isfinite(v)) peak = std::fmax(peak, std::fabs(v));
    }
    return peak;
}

float next_scope_gain(float gain, float peak) {
    // With the 0.05 floor the target is at most 18; gain 1 and peak 0.5 give a target of 1.8 and a
    // next gain of 1 + 0.8 * 0.15 = 1.12.
    const float target = 0.9f / std::fmax(peak, 0.05f);
    return gain + (target - gain) * 0.15f;
}

void step_scope(UiState& ui, const Scope& scope) {
    // UiState is made with traces of this length; a shorter one would leave
    // the window reading past its end.
    if (ui.in_trace.size() != TRACE_LEN) ui.in_trace.assign(TRACE_LEN, 0.0f);
    if (ui.out_trace.size() != TRACE_LEN) ui.out_trace.assign(TRACE_LEN, 0.0f);
    scope.read_latest(ui.in_trace, ui.out_trace);
    ScopeWindow& w = ui.scope_window;
    w.start = scope_window_start(ui.in_trace);
    w.peak = scope_peak(ui.in_trace, ui.out_trace, w.start);
    ui.scope_gain = next_scope_gain(ui.scope_gain, w.peak);
    w.stepped = true;
}

void draw_scope(Panel& panel, UiState& ui, const Scope& scope) {
    draw_scope_background(panel);
    draw_scope_traces(panel, ui, scope);
}

void draw_scope_background(Panel& panel) {
    panel.painter.rect_filled(STRIP, 8.0f, WELL_FILL);
    panel.painter.rect_stroke(STRIP, 8.0f, gui::Stroke{1.0f, gui::Colour::rgb(31, 29, 38)});
    draw_grid(panel.painter.with_clip_rect(TRACE_CLIP));
}

void draw_scope_traces(Panel& panel, UiState& ui, const Scope& scope) {
    const gui::Painter clipped = panel.painter.with_clip_rect(TRACE_CLIP);
    // Consumes the pending step, so the next tick steps again.
    if (!ui.scope_window.stepped) step_scope(ui, scope);
    ui.scope_window.stepped = false;
    const std::size_t start = ui.scope_window.start;
    const float peak = ui.scope_window.peak;

    if (peak < SCOPE_SILENCE) {
        const gui::Galley g =
            panel.gui.layout(text_job("NO SIGNAL", EditorFont::MonoMedium, scaled_by(TEXT_MUTED, 0.7f), 8.0f, 2.0f));
        panel.painter.galley(gui::Vec2{centred_left(g, 360.0f), 62.34f}, g);
    } else {
        const float scale = HALF_HEIGHT * ui.scope_gain;
        const auto in_points = scope_trace_points(ui.in_trace, start, start + SCOPE_WINDOW, CENTRE_Y, scale, STRIP);
        const auto out_points = scope_trace_points(ui.out_trace, start, start + SCOPE_WINDOW, CENTRE_Y, scale, STRIP);
        clipped.polyline(in_points, gui::Stroke{1.0f, scaled_by(INPUT_TRACE, 0.75f)});
        // A faint wide stroke under the output gives it a glow.
        clipped.polyline(out_points, gui::Stroke{4.0f, scaled_by(ACCENT, 0.18f)});
        clipped.polyline(out_points, gui::Stroke{1.5f, ACCENT});
    }

    draw_label(panel, gui::Rect::from_corners(16.0f, 55.0f, 36.0f, 66.0f), 26.0f, "IN", INPUT_TRACE);
    draw_label(panel, gui::Rect::from_corners(38.0f, 55.0f, 64.0f, 66.0f), 51.0f, "OUT", ACCENT);
}

}  // namespace qb
