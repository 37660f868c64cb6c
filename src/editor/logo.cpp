#include "editor/logo.h"

#include <atomic>
#include <cmath>
#include <memory>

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

namespace {

// The embedded logo once made. Whoever asks first and finds it not yet there
// makes it, rather than wait for a thread that may be making it and that
// the system may not be running; the first made is the one kept.
class LogoCell {
  public:
    constexpr LogoCell() = default;
    ~LogoCell() { delete made_.load(); }
    LogoCell(const LogoCell&) = delete;
    LogoCell& operator=(const LogoCell&) = delete;

    const std::optional<gui::Image>& get() {
        if (const std::optional<gui::Image>* made = made_.load(std::memory_order_acquire)) return *made;
        auto mine = std::make_unique<const std::optional<gui::Image>>(rasterise_logo_image(embedded_logo_svg()));
        const std::optional<gui::Image>* first = nullptr;
        if (made_.compare_exchange_strong(first, mine.get(), std::memory_order_acq_rel, std::memory_order_acquire))
            return *mine.release();
        return *first;
    }

  private:
    std::atomic<const std::optional<gui::Image>*> made_{nullptr};
};

constinit LogoCell g_embedded_logo;

}  // namespace

const std::optional<gui::Image>& embedded_logo_image() { return g_embedded_logo.get(); }

std::optional<gui::TextureHandle> load_logo(gui::Context& context, const std::optional<gui::Image>& image) {
    if (!image) return std::nullopt;
    return context.load_texture(LOGO_TEXTURE_NAME, *image, gui::TextureOptions{});
}

}  // namespace qb
