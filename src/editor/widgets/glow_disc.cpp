/*
 * Paints a shaded disc as a fan of a hub and 73 rim points coloured through glow_colour, then
 * strokes three faint groove rings and a darker outline over it.
 */
#include "editor/widgets/glow_disc.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "editor/widgets/fan_mesh.h"

namespace qb {
namespace {

constexpr int RIM_POINTS = 72;

std::uint8_t channel(float v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f)); }

}  // namespace

gui::Colour glow_colour(float level) {
    // fmax first, so a level that is not a number reads as 0.
    const float c = 174.0f * std::fmin(std::fmax(level, 0.0f), 1.0f);
    return gui::Colour::rgb(channel(40.0f + c), channel(40.0f + c), channel(48.0f + c));
}

void glow_disc(const gui::Painter& painter, gui::Vec2 centre, float radius, float level) {
    constexpr float pi = std::numbers::pi_v<float>;
    // The hub plus rim points for i = 0..72; the last point repeats the first angle so the fan
    // closes.
    std::array<FanPoint, RIM_POINTS + 2> fan;
    // At half the level, the hub sits between the darkest and brightest rim points.
    fan[0] = FanPoint{centre, glow_colour(0.5f * level)};
    for (int i = 0; i <= RIM_POINTS; ++i) {
        const float a = 2.0f * pi * static_cast<float>(i) / static_cast<float>(RIM_POINTS);
        // Brightest at -0.6 rad and half a turn from there.
        const float light = 0.18f + 0.62f * (0.5f + 0.5f * std::cos(2.0f * (a + 0.6f)));
        fan[static_cast<std::size_t>(i) + 1] = FanPoint{
            gui::Vec2{centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)}, glow_colour(level * light)};
    }
    paint_fan(painter, fan);

    const gui::Stroke groove{1.0f, gui::Colour::rgba(0, 0, 0, 26)};
    for (const float f : {0.35f, 0.6f, 0.85f}) painter.circle_stroke(centre, f * radius, groove);
    painter.circle_stroke(centre, radius, gui::Stroke{1.5f, gui::Colour::rgba(0, 0, 0, 150)});
}

}  // namespace qb
