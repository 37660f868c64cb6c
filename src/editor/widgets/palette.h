#pragma once
// The editor's colours: the mode colours, the accent and the three text
// greys that every section draws with. All are opaque; translucent shades are
// derived from them with scaled_by (colour_ops.h).
#include <array>
#include <cstdint>

#include "platform/gui/geometry.h"

namespace qb {

// Indexed by the mode's value: Studio, Live, Classic, HQ.
inline constexpr std::array<gui::Colour, 4> MODE_COLOURS = {
    gui::Colour::rgb(25, 211, 240),
    gui::Colour::rgb(232, 23, 58),
    gui::Colour::rgb(255, 179, 71),
    gui::Colour::rgb(168, 140, 255),
};
inline constexpr gui::Colour ACCENT = gui::Colour::rgb(232, 23, 58);
inline constexpr gui::Colour TEXT_BRIGHT = gui::Colour::rgb(242, 242, 245);
inline constexpr gui::Colour TEXT_MUTED = gui::Colour::rgb(138, 135, 150);
inline constexpr gui::Colour TEXT_SOFT = gui::Colour::rgb(170, 167, 182);
// The input trace and its label share the Studio cyan.
inline constexpr gui::Colour INPUT_TRACE = MODE_COLOURS[0];
// The tone rows' colour, cyan like Studio, and the fine offset's amber, like
// Classic.
inline constexpr gui::Colour CYAN = MODE_COLOURS[0];
inline constexpr gui::Colour AMBER = MODE_COLOURS[2];
// The sunken fill of the scope strip, the input selector and the fine box.
inline constexpr gui::Colour WELL_FILL = gui::Colour::rgb(8, 7, 12);
// Behind a choice the pointer is over, before it is chosen.
inline constexpr gui::Colour HOVER_FILL = gui::Colour::rgba(28, 26, 34, 153);
// The empty track of the sliders and bars.
inline constexpr gui::Colour TRACK_FILL = gui::Colour::rgb(46, 43, 56);
// The lit position dot, the selected input and the bright end of the mix.
inline constexpr gui::Colour LIGHT = gui::Colour::rgb(233, 232, 239);

// A mode value that names no mode is shown as Studio.
inline std::size_t mode_slot(std::int32_t mode) {
    return mode >= 0 && mode < static_cast<std::int32_t>(MODE_COLOURS.size()) ? static_cast<std::size_t>(mode) : 0;
}

}  // namespace qb
