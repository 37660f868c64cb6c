#pragma once
// The maker's logo as a texture of the window.
#include <optional>
#include <string_view>

#include "platform/gui/context.h"

namespace qb {

inline constexpr std::uint32_t LOGO_WIDTH = 640;
inline constexpr const char* LOGO_TEXTURE_NAME = "tessaloom-logo";

// Rasterises the SVG document 640 pixels wide (its height in proportion,
// rounded up). Empty when the document does not read or has no height.
std::optional<gui::Image> rasterise_logo_image(std::string_view svg);
// The embedded logo so rasterised, kept for the process: every window shows
// the same pixels. Safe from any thread; a caller that comes while another
// is still rasterising it rasterises it too, rather than wait.
const std::optional<gui::Image>& embedded_logo_image();
// Loads the pixels as the window's texture "tessaloom-logo"; empty without.
std::optional<gui::TextureHandle> load_logo(gui::Context& context, const std::optional<gui::Image>& image);

}  // namespace qb
