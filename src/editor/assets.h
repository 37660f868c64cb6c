#pragma once
// The editor's constant data compiled into the library: its four fonts and
// the logo document.
#include <cstdint>
#include <span>
#include <string_view>

namespace qb {

// Empty for an id that names no embedded font.
std::span<const std::uint8_t> embedded_font(std::string_view id);
std::string_view embedded_logo_svg();

}  // namespace qb
