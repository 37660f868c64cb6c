#pragma once
// The maker's logo as a texture of the window.
#include <optional>
#include <string_view>

#include "platform/gui/context.h"

namespace qb {

inline constexpr std::uint32_t LOGO_WIDTH = 640;
inline constexpr const char* LOGO_TEXTURE_NAME = "tessaloom-logo";

// Rasterises the SVG document 640 pixels wide (its height in proportion,
// rounded up) and loads it as the texture "tessaloom-logo". Empty when the
// document does not read or has no height.
std::optional<gui::TextureHandle> rasterise_logo(gui::Context& context, std::string_view svg);

}  // namespace qb
