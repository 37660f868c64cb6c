#pragma once
// Named font families at any size. A font set names TrueType data by id and
// families as ordered lists of data ids (the first that has a glyph draws it).
// Each window's atlas rasterises a (family, size) pair the first time a frame
// asks for it: that frame draws it scaled from the nearest size it already
// has, and every later frame crisp. Sizes are em sizes in points, so a
// family's ascent is its font's ascender over its units per em, times size.
#include <cstdint>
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

    // Replaces the set; takes effect at the next rebuild.
    void set_definitions(FontDefinitions definitions);
    const FontDefinitions& definitions() const { return definitions_; }

    // Never null: an unknown family falls back to the toolkit's own font.
    ResolvedFont resolve(const std::string& family, float size);
    // The advance of a character in points, read from the font files, so a
    // text measures the same before and after its size is rasterised: from
    // the family's first font that has the glyph, else the first font's '?',
    // as the rasteriser's merged fonts draw it.
    float advance(const std::string& family, char32_t c, float size);

    // Between frames: rasterises everything asked for so far. True when the
    // atlas texture changed.
    bool rebuild_if_needed();
    ImFontAtlas* imgui_atlas() { return atlas_.get(); }
    // Premultiplied RGBA of the atlas (white glyphs), its size, and a number
    // that changes with every rebuild.
    const std::vector<std::uint8_t>& texture_rgba() const { return rgba_; }
    int texture_width() const { return tex_width_; }
    int texture_height() const { return tex_height_; }
    std::uint32_t generation() const { return generation_; }
    // The texture coordinate of a fully white texel, for meshes drawn on the
    // atlas texture.
    ImVec2 white_uv() const { return atlas_->TexUvWhitePixel; }

  private:
    struct Key {
        std::string family;
        std::int32_t centipoints;
        auto operator<=>(const Key&) const = default;
    };
    struct BuiltFont {
        ImFont* font = nullptr;
        float em_size = 1.0f;
    };
    ImFont* add_family(const std::string& family, float size);
    bool build_atlas();
    FontMetrics family_metrics(const std::string& family) const;
    struct Faces;

    std::unique_ptr<ImFontAtlas> atlas_;
    std::unique_ptr<Faces> faces_;
    FontDefinitions definitions_;
    std::set<Key> wanted_;
    std::map<Key, BuiltFont> built_;
    BuiltFont fallback_;
    bool dirty_ = true;
    std::vector<std::uint8_t> rgba_;
    int tex_width_ = 0;
    int tex_height_ = 0;
    std::uint32_t generation_ = 0;
};

}  // namespace qb::gui
