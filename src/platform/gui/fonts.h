#pragma once
// Named font families at any size. A font set names TrueType data by id and
// families as ordered lists of data ids (the first that has a glyph draws it).
// Sizes are em sizes in points, so a family's ascent is its font's ascender
// over its units per em, times size.
//
// A window says which (family, size) pairs it draws when it installs its
// font set, and they are rasterised before its first frame. A pair that a
// frame asks for unannounced is drawn scaled from the family's nearest size
// in that frame and crisp from the next. Rasterising is slow, so the result,
// the atlas of glyphs, is made once per process for a font set and a set of
// sizes, and every window with the same ones shares it; each window still
// has its own toolkit context and uploads the atlas into its own texture.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <imgui.h>

namespace qb::gui {

// The built-in families every font set starts with.
inline constexpr const char* PROPORTIONAL_FAMILY = "proportional";
inline constexpr const char* MONOSPACE_FAMILY = "monospace";
// The toolkit's own font, used for both built-in families.
inline constexpr const char* BUILTIN_FONT_ID = "toolkit-default";

struct FontData {
    // Borrowed: the bytes must outlive every atlas built from them (the
    // editor's fonts are constant data of the library).
    std::span<const std::uint8_t> ttf;
};

struct FontDefinitions {
    std::map<std::string, FontData> font_data;
    std::map<std::string, std::vector<std::string>> families;

    // The toolkit's default set: both built-in families with its own font.
    static FontDefinitions toolkit_default();
};

// Vertical metrics of a font, in ems.
struct FontMetrics {
    float ascent = 0.8f;
    float descent = -0.2f;  // negative: below the baseline
    float line_gap = 0.0f;
    float height() const { return ascent - descent + line_gap; }
};

// Empty metrics when the bytes are not a TrueType font.
std::optional<FontMetrics> read_font_metrics(std::span<const std::uint8_t> ttf);

// A family at a size that a window draws.
struct FontSize {
    std::string family;
    float size = 12.0f;
};

// A family at a size, as one frame draws it.
struct ResolvedFont {
    ImFont* font = nullptr;
    float scale = 1.0f;       // glyph units of `font` to points
    float ascent = 0.0f;      // points from the row's top to the baseline
    float row_height = 0.0f;  // points
};

class FontAtlas {
  public:
    FontAtlas();
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    // Replaces the set, adding the sizes to those wanted; takes effect at the
    // next rebuild.
    void set_definitions(FontDefinitions definitions, std::span<const FontSize> sizes = {});
    const FontDefinitions& definitions() const { return definitions_; }

    // Never null: an unknown family falls back to the toolkit's own font.
    ResolvedFont resolve(const std::string& family, float size);
    // The advance of a character in points, read from the font files, so a
    // text measures the same before and after its size is rasterised: from
    // the family's first font that has the glyph, else the first font's '?',
    // as the rasteriser's merged fonts draw it.
    float advance(const std::string& family, char32_t c, float size);

    // Between frames: rasterises everything asked for so far, or takes the
    // process's atlas of the same fonts and sizes. True when the atlas
    // texture changed.
    bool rebuild_if_needed();
    // Whether a frame asked for a size since the last rebuild.
    bool needs_rebuild() const { return dirty_; }
    // Shared with the other windows of the process that draw the same fonts
    // at the same sizes; another after a rebuild.
    ImFontAtlas* imgui_atlas() { return &raster_->atlas; }
    // The atlas's coverage, one byte per texel: premultiplied white glyphs,
    // every channel of a texel this byte. Its size, and a number that
    // changes with every rebuild.
    const std::vector<std::uint8_t>& texture_alpha() const { return raster_->alpha; }
    int texture_width() const { return raster_->width; }
    int texture_height() const { return raster_->height; }
    std::uint32_t generation() const { return generation_; }
    // The texture coordinate of a fully white texel, for meshes drawn on the
    // atlas texture.
    ImVec2 white_uv() const { return raster_->atlas.TexUvWhitePixel; }

    // Pairs the windows' frames asked for that were not rasterised before,
    // in this process; drawn scaled from another size for one frame.
    static std::uint64_t unannounced_sizes();

    // Rasterises a font set at its sizes on a thread of its own, once per
    // process, so that the first window installing the same ones finds them
    // made instead of rasterising them before its first frame. A window that
    // needs them before the thread is done makes its own instead of waiting
    // for a thread the system may not be running. Then, on that thread,
    // `also`: other work that the first window would otherwise do, which
    // touches nothing of the toolkit and takes no lock that a window waits
    // on.
    static void prepare_in_background(FontDefinitions definitions, std::span<const FontSize> sizes,
                                      std::function<void()> also = {});
    // Returns once that rasterising is done (at once when none was started).
    static void wait_for_background();
    // Stops it between two faces or sizes, or before `also`, and waits for
    // the thread to end until the deadline at the most. It leaves nothing
    // half made; what it did not do is made by the first window that needs
    // it, or by the thread of the next call to prepare_in_background, which
    // starts it again. True when the thread has ended, or none ran; false
    // when the system did not run it to the stop in time: it is then left to
    // end by itself, and the library that holds this code stays loaded for
    // the rest of the process.
    static bool stop_background(std::chrono::steady_clock::time_point deadline);
    // Atlases rasterised in this process so far, on any thread.
    static std::uint64_t rasterisations();

    struct Key {
        std::string family;
        std::int32_t centipoints;
        auto operator<=>(const Key&) const = default;
    };
    struct BuiltFont {
        ImFont* font = nullptr;
        float em_size = 1.0f;
    };
    // The glyphs of a font set at a set of sizes: the toolkit's atlas with one
    // font per pair, its texture's coverage. Never changed once made, apart
    // from the toolkit marking the atlas in use during a frame.
    struct Raster {
        ImFontAtlas atlas;
        std::map<Key, BuiltFont> built;
        BuiltFont fallback;
        std::vector<std::uint8_t> alpha;
        int width = 0;
        int height = 0;
    };

  private:
    FontMetrics family_metrics(const std::string& family) const;
    struct Faces;

    std::shared_ptr<Raster> raster_;
    std::unique_ptr<Faces> faces_;
    FontDefinitions definitions_;
    std::set<Key> wanted_;
    bool dirty_ = true;
    std::uint32_t generation_ = 0;
};

}  // namespace qb::gui
