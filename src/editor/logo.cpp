#include "editor/logo.h"

#include <cmath>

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

std::optional<gui::TextureHandle> rasterise_logo(gui::Context& context, std::string_view svg) {
    const auto doc = svg::parse(svg);
    if (!doc) return std::nullopt;
    const float scale = static_cast<float>(LOGO_WIDTH) / doc->width;
    const std::uint32_t height = saturating_u32(std::ceil(doc->height * scale));
    auto pixmap = svg::Pixmap::create(LOGO_WIDTH, height);
    if (!pixmap) return std::nullopt;
    svg::render(*doc, svg::Transform{scale, scale, 0.0f, 0.0f}, *pixmap);
    gui::Image image{LOGO_WIDTH, height, std::move(pixmap->data())};
    return context.load_texture(LOGO_TEXTURE_NAME, std::move(image), gui::TextureOptions{});
}

}  // namespace qb
