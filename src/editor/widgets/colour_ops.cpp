/*
 * Derives colours byte by byte, either scaling every channel by a factor or interpolating toward a
 * second colour; both end in a clamp to 0..255.
 */
#include "editor/widgets/colour_ops.h"

#include <cmath>

namespace qb {
namespace {

std::uint8_t to_byte(float v) {
    // fmax first, so a NaN lands on 0 instead of an undefined conversion.
    return static_cast<std::uint8_t>(std::fmin(std::fmax(v, 0.0f), 255.0f));
}

std::uint8_t scale(std::uint8_t channel, float f) {
    const float product = static_cast<float>(channel) * f;
    // floor(x + 0.5) rounds halves upward: 127 × 0.5 = 63.5 becomes 64.
    return to_byte(std::floor(product + 0.5f));
}

std::uint8_t toward(std::uint8_t from, std::uint8_t to, float t) {
    const float a = static_cast<float>(from);
    const float moved = a + (static_cast<float>(to) - a) * t;
    return to_byte(std::round(moved));
}

}  // namespace

gui::Colour scaled_by(gui::Colour c, float f) { return {scale(c.r, f), scale(c.g, f), scale(c.b, f), scale(c.a, f)}; }

gui::Colour moved_toward(gui::Colour c, gui::Colour d, float t) {
    // Alpha is set to 255, not interpolated.
    return {toward(c.r, d.r, t), toward(c.g, d.g, t), toward(c.b, d.b, t), 255};
}

}  // namespace qb
