/*
 * Decides, each watch tick, whether the editor needs repainting. It steps the scope, compares the
 * parameters and the update info with what was last seen, and bumps a version counter when either
 * changes. It does the same for the scope strip's contents with a second counter. Separate helpers
 * paint the strip's background and its traces for the live region.
 */
#include "editor/frame_watch.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "editor/sections/scope_display.h"
#include "editor/widgets/panel.h"
#include "lib/down_tuner_params.h"
#include "update_check/update_check.h"

namespace qb {
namespace {

// Equal when every bit is: a value that reads the same draws the same, and a
// NaN that stays a NaN changes nothing.
template <std::size_t N>
bool same_bits(const std::array<float, N>& a, const std::array<float, N>& b) {
    // memcmp compares raw bytes, so +0 and -0 count as different, and a NaN counts as equal to
    // itself when its bits match.
    return std::memcmp(a.data(), b.data(), sizeof(float) * N) == 0;
}

std::array<float, 16> values_of(const DownTunerParams& p) {
    const fw::Param* const all[] = {&p.drop, &p.mode, &p.engaged, &p.mix, &p.formant, &p.input, &p.fine, &p.low_cut};
    std::array<float, 16> v{};
    // Each parameter takes two slots, its current value then its unmodulated value, so a change in
    // either one counts; the 8 matches the eight entries of all.
    for (std::size_t i = 0; i < 8; ++i) {
        v[2 * i] = all[i]->value();
        v[2 * i + 1] = all[i]->unmodulated_value();
    }
    return v;
}

// What the strip shows: nothing but "NO SIGNAL" while silent, otherwise the
// window's points of both traces at the gain.
bool scope_changed(const UiState& ui, SeenInputs& seen) {
    const bool silent = ui.scope_window.peak < SCOPE_SILENCE;
    std::array<float, 2 * SCOPE_WINDOW> points{};
    if (!silent) {
        const auto from = static_cast<std::ptrdiff_t>(ui.scope_window.start);
        const auto count = static_cast<std::ptrdiff_t>(SCOPE_WINDOW);
        // Both traces go into one array, in first and out second, so a single comparison covers
        // both.
        std::copy(ui.in_trace.begin() + from, ui.in_trace.begin() + from + count, points.begin());
        std::copy(ui.out_trace.begin() + from, ui.out_trace.begin() + from + count, points.begin() + count);
    }
    // The gain is zeroed while silent, so a gain change alone does not repaint the NO SIGNAL
    // state.
    const float gain = silent ? 0.0f : ui.scope_gain;
    if (silent == seen.scope_silent &&
        std::bit_cast<std::uint32_t>(gain) == std::bit_cast<std::uint32_t>(seen.scope_gain) &&
        same_bits(points, seen.scope_points))
        return false;
    seen.scope_silent = silent;
    seen.scope_gain = gain;
    seen.scope_points = points;
    return true;
}

}  // namespace

window::Picture watch_editor(const DownTunerParams& params, const Scope& scope, UiState& ui) {
    step_scope(ui, scope);
    SeenInputs& seen = ui.seen;
    const std::array<float, 16> values = values_of(params);
    std::optional<UpdateInfo> update = latest_update();
    if (!same_bits(values, seen.values) || update != seen.update) {
        seen.values = values;
        seen.update = std::move(update);
        ++seen.version;
    }
    if (scope_changed(ui, seen)) ++seen.scope_version;
    return window::Picture{seen.version, seen.scope_version, SCOPE_REPAINT};
}

void paint_scope_underlay(gui::Context& gui, const gui::Painter& painter) {
    Panel panel{gui, painter};
    panel.painter.rect_filled(gui::Rect{{0.0f, 0.0f}, gui.screen_size()}, 0.0f, PANEL_FILL);
    draw_scope_background(panel);
}

void update_scope_strip(gui::Context& gui, const gui::Painter& painter, const Scope& scope, UiState& ui) {
    Panel panel{gui, painter};
    draw_scope_traces(panel, ui, scope);
}

}  // namespace qb
