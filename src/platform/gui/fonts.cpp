#include "platform/gui/fonts.h"

#include <stb_truetype.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qb::gui {
namespace {

// Latin, general punctuation (dashes, bullets, the ellipsis), arrows and the
// black circle: every character the editor's texts use, and a margin. The
// rasteriser keeps a pointer to this list for as long as the atlas lives.
const ImWchar GLYPH_RANGES[] = {0x0020, 0x017F, 0x2010, 0x2027, 0x2190, 0x2193, 0x25CF, 0x25CF, 0};

// The toolkit's own font, decompressed once from the copy compiled into it.
std::span<const std::uint8_t> builtin_ttf() {
    static const std::vector<std::uint8_t> bytes = [] {
        ImFontAtlas scratch;
        scratch.AddFontDefault();
        const ImFontConfig& cfg = scratch.ConfigData.back();
        const auto* data = static_cast<const std::uint8_t*>(cfg.FontData);
        return std::vector<std::uint8_t>(data, data + cfg.FontDataSize);
    }();
    return bytes;
}

// The toolkit's own font is drawn for pixel heights of 13.
constexpr float BUILTIN_PIXEL_HEIGHT = 13.0f;
// Distinct (family, size) pairs an atlas rasterises; the editor uses about 15.
constexpr std::size_t MAX_FONT_SIZES = 64;

}  // namespace

FontDefinitions FontDefinitions::toolkit_default() {
    FontDefinitions d;
    d.font_data[BUILTIN_FONT_ID] = FontData{builtin_ttf()};
    d.families[PROPORTIONAL_FAMILY] = {BUILTIN_FONT_ID};
    d.families[MONOSPACE_FAMILY] = {BUILTIN_FONT_ID};
    return d;
}

std::optional<FontMetrics> read_font_metrics(std::span<const std::uint8_t> ttf) {
    if (ttf.size() < 12) return std::nullopt;
    stbtt_fontinfo info;
    const int offset = stbtt_GetFontOffsetForIndex(ttf.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&info, ttf.data(), offset)) return std::nullopt;
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    const float per_unit = stbtt_ScaleForMappingEmToPixels(&info, 1.0f);
    if (!(per_unit > 0.0f) || ascent <= descent) return std::nullopt;
    return FontMetrics{static_cast<float>(ascent) * per_unit, static_cast<float>(descent) * per_unit,
                       static_cast<float>(gap) * per_unit};
}

// Parsed font files by their first byte, for advances.
struct FontAtlas::Faces {
    std::map<const std::uint8_t*, std::optional<stbtt_fontinfo>> by_data;

    const stbtt_fontinfo* get(std::span<const std::uint8_t> ttf) {
        auto [it, added] = by_data.try_emplace(ttf.data());
        if (added && ttf.size() >= 12) {
            stbtt_fontinfo info;
            const int offset = stbtt_GetFontOffsetForIndex(ttf.data(), 0);
            if (offset >= 0 && stbtt_InitFont(&info, ttf.data(), offset)) it->second = info;
        }
        return it->second ? &*it->second : nullptr;
    }
};

FontAtlas::FontAtlas()
    : atlas_(std::make_unique<ImFontAtlas>()),
      faces_(std::make_unique<Faces>()),
      definitions_(FontDefinitions::toolkit_default()) {
    rebuild_if_needed();
}

FontAtlas::~FontAtlas() = default;

void FontAtlas::set_definitions(FontDefinitions definitions) {
    // Sizes asked for before stay wanted: the same texts follow.
    definitions_ = std::move(definitions);
    dirty_ = true;
}

FontMetrics FontAtlas::family_metrics(const std::string& family) const {
    const auto fam = definitions_.families.find(family);
    if (fam != definitions_.families.end()) {
        for (const std::string& id : fam->second) {
            const auto data = definitions_.font_data.find(id);
            if (data == definitions_.font_data.end()) continue;
            if (auto m = read_font_metrics(data->second.ttf)) return *m;
        }
    }
    return read_font_metrics(builtin_ttf()).value_or(FontMetrics{});
}

ImFont* FontAtlas::add_family(const std::string& family, float size) {
    ImFont* first = nullptr;
    const auto fam = definitions_.families.find(family);
    if (fam == definitions_.families.end()) return nullptr;
    for (const std::string& id : fam->second) {
        const auto data = definitions_.font_data.find(id);
        if (data == definitions_.font_data.end()) continue;
        const auto metrics = read_font_metrics(data->second.ttf);
        if (!metrics) continue;
        ImFontConfig cfg;
        // Used in place: the atlas must neither copy nor free the bytes.
        cfg.FontData = const_cast<std::uint8_t*>(data->second.ttf.data());
        cfg.FontDataSize = static_cast<int>(data->second.ttf.size());
        cfg.FontDataOwnedByAtlas = false;
        // The rasteriser sizes a font by its ascent-to-descent height.
        cfg.SizePixels = size * (metrics->ascent - metrics->descent);
        cfg.GlyphRanges = GLYPH_RANGES;
        cfg.OversampleH = 3;
        cfg.OversampleV = 1;
        cfg.PixelSnapH = false;
        cfg.MergeMode = first != nullptr;
        std::snprintf(cfg.Name, sizeof(cfg.Name), "%s %.2f", family.c_str(), static_cast<double>(size));
        ImFont* f = atlas_->AddFont(&cfg);
        if (!first) first = f;
    }
    return first;
}

ResolvedFont FontAtlas::resolve(const std::string& family, float size) {
    const FontMetrics metrics = family_metrics(family);
    ResolvedFont r;
    r.ascent = metrics.ascent * size;
    r.row_height = metrics.height() * size;
    const bool known = definitions_.families.count(family) != 0;
    const Key key{family, static_cast<std::int32_t>(std::lround(size * 100.0f))};
    auto found = built_.find(key);
    if (found == built_.end() && known && size > 0.0f && std::isfinite(size)) {
        // A bounded set: text that kept changing size would otherwise grow the
        // atlas without end; sizes past the limit draw scaled.
        if (wanted_.size() < MAX_FONT_SIZES && wanted_.insert(key).second) dirty_ = true;
        // Until the next rebuild: the nearest size of the family.
        const BuiltFont* nearest = nullptr;
        std::int32_t best = 0;
        for (auto it = built_.lower_bound(Key{family, 0}); it != built_.end() && it->first.family == family; ++it) {
            const std::int32_t d = std::abs(it->first.centipoints - key.centipoints);
            if (!nearest || d < best) {
                nearest = &it->second;
                best = d;
            }
        }
        if (nearest) {
            r.font = nearest->font;
            r.scale = size / nearest->em_size;
            return r;
        }
    } else if (found != built_.end()) {
        r.font = found->second.font;
        r.scale = size / found->second.em_size;
        return r;
    }
    r.font = fallback_.font;
    r.scale = size / fallback_.em_size;
    return r;
}

float FontAtlas::advance(const std::string& family, char32_t c, float size) {
    std::vector<std::span<const std::uint8_t>> files;
    const auto fam = definitions_.families.find(family);
    if (fam != definitions_.families.end()) {
        for (const std::string& id : fam->second) {
            const auto data = definitions_.font_data.find(id);
            if (data != definitions_.font_data.end()) files.push_back(data->second.ttf);
        }
    }
    if (files.empty()) files.push_back(builtin_ttf());
    auto advance_in = [&](const stbtt_fontinfo& info, int glyph) {
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
        return static_cast<float>(advance) * stbtt_ScaleForMappingEmToPixels(&info, size);
    };
    // Only the characters the atlas rasterises can be drawn; others draw as
    // the first font's '?'.
    bool in_ranges = false;
    for (const ImWchar* r = GLYPH_RANGES; r[0]; r += 2)
        if (c >= r[0] && c <= r[1]) in_ranges = true;
    if (in_ranges) {
        for (const auto& file : files) {
            const stbtt_fontinfo* info = faces_->get(file);
            if (!info) continue;
            if (const int glyph = stbtt_FindGlyphIndex(info, static_cast<int>(c)); glyph != 0)
                return advance_in(*info, glyph);
        }
    }
    const stbtt_fontinfo* first = faces_->get(files.front());
    return first ? advance_in(*first, stbtt_FindGlyphIndex(first, '?')) : 0.0f;
}

bool FontAtlas::build_atlas() {
    atlas_->Clear();
    built_.clear();
    const FontMetrics builtin = read_font_metrics(builtin_ttf()).value_or(FontMetrics{});
    const float builtin_em = BUILTIN_PIXEL_HEIGHT / (builtin.ascent - builtin.descent);
    FontDefinitions saved = std::move(definitions_);
    definitions_ = FontDefinitions::toolkit_default();
    fallback_ = BuiltFont{add_family(MONOSPACE_FAMILY, builtin_em), builtin_em};
    definitions_ = std::move(saved);

    for (const Key& key : wanted_) {
        const float em = static_cast<float>(key.centipoints) / 100.0f;
        if (ImFont* f = add_family(key.family, em)) built_[key] = BuiltFont{f, em};
    }
    return atlas_->Build();
}

bool FontAtlas::rebuild_if_needed() {
    if (!dirty_) return false;
    dirty_ = false;
    // An atlas that cannot be built (a font that does not read, a texture
    // past the rasteriser's limits) would stop the toolkit's next frame, and
    // the host with it: the toolkit's own font alone is always buildable.
    if (!build_atlas()) {
        wanted_.clear();
        build_atlas();
    }
    unsigned char* alpha = nullptr;
    atlas_->GetTexDataAsAlpha8(&alpha, &tex_width_, &tex_height_);
    // White glyphs with coverage in alpha, premultiplied: every byte is the
    // coverage.
    rgba_.resize(static_cast<std::size_t>(tex_width_) * tex_height_ * 4);
    for (std::size_t i = 0, n = static_cast<std::size_t>(tex_width_) * tex_height_; i < n; ++i)
        std::memset(&rgba_[i * 4], alpha[i], 4);
    ++generation_;
    return true;
}

}  // namespace qb::gui
