#include "editor/logo.h"

#include <cmath>

#include "editor/assets.h"
#include "platform/svg/svg.h"

namespace qb {
namespace {

// Whole number of pixels: NaN and negatives give 0, and anything beyond
// what a u32 holds gives its largest value.
std::uint32_t saturating_u32(float v) {
    if (!(v > 0.0f)) return 0;
    if (v > 4294967040.0f) return 4294967295u;
    return static_cast<std::uint32_t>(v);
}

}  // namespace

std::optional<gui::Image> rasterise_logo_image(std::string_view svg) {
    const auto doc = svg::parse(svg);
    if (!doc) return std::nullopt;
    const float scale = static_cast<float>(LOGO_WIDTH) / doc->width;
    const std::uint32_t height = saturating_u32(std::ceil(doc->height * scale));
    auto pixmap = svg::Pixmap::create(LOGO_WIDTH, height);
    if (!pixmap) return std::nullopt;
    svg::render(*doc, svg::Transform{scale, scale, 0.0f, 0.0f}, *pixmap);
    return gui::Image{LOGO_WIDTH, height, std::move(pixmap->data())};
}

const std::optional<gui::Image>& embedded_logo_image() {
    static const std::optional<gui::Image> image = rasterise_logo_image(embedded_logo_svg());
    return image;
}

std::optional<gui::TextureHandle> load_logo(gui::Context& context, const std::optional<gui::Image>& image) {
    if (!image) return std::nullopt;
    return context.load_texture(LOGO_TEXTURE_NAME, *image, gui::TextureOptions{});
}

}  // namespace qb
