#include "platform/gui/fonts.h"

#include <stb_truetype.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/framework/library_thread.h"
#include "platform/framework/thread_name.h"
#include "platform/gui/toolkit_lock.h"

namespace qb::gui {
namespace {

// Latin, general punctuation (dashes, bullets, the ellipsis), arrows and the
// black circle: every character the editor's texts use, and a margin. The
// rasteriser keeps a pointer to this list for as long as the atlas lives.
const ImWchar GLYPH_RANGES[] = {0x0020, 0x017F, 0x2010, 0x2027, 0x2190, 0x2193, 0x25CF, 0x25CF, 0};

// The toolkit's own font, decompressed once from the copy compiled into it.
std::span<const std::uint8_t> builtin_ttf() {
    static fw::UsedByLibraryThreads<const std::vector<std::uint8_t>> bytes([] {
        std::lock_guard toolkit(toolkit_mutex());
        ImFontAtlas scratch;
        scratch.AddFontDefault();
        const ImFontConfig& cfg = scratch.ConfigData.back();
        const auto* data = static_cast<const std::uint8_t*>(cfg.FontData);
        return std::vector<std::uint8_t>(data, data + cfg.FontDataSize);
    }());
    return bytes.get();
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

namespace {

using Key = FontAtlas::Key;
using BuiltFont = FontAtlas::BuiltFont;
using Raster = FontAtlas::Raster;

// One family at one size into the atlas: its fonts in order, each later one
// merged in for the glyphs the earlier ones lack.
ImFont* add_family(ImFontAtlas& atlas, const FontDefinitions& defs, const std::string& family, float size) {
    ImFont* first = nullptr;
    const auto fam = defs.families.find(family);
    if (fam == defs.families.end()) return nullptr;
    for (const std::string& id : fam->second) {
        const auto data = defs.font_data.find(id);
        if (data == defs.font_data.end()) continue;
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
        ImFont* f = atlas.AddFont(&cfg);
        if (!first) first = f;
    }
    return first;
}

// Whether the atlas was built; `stop` is looked at between sizes, since the
// toolkit copies each face's file as it adds it.
bool fill_raster(Raster& r, const FontDefinitions& defs, const std::set<Key>& wanted,
                 const std::atomic<bool>* stop = nullptr) {
    r.atlas.Clear();
    r.built.clear();
    const FontMetrics builtin = read_font_metrics(builtin_ttf()).value_or(FontMetrics{});
    const float builtin_em = BUILTIN_PIXEL_HEIGHT / (builtin.ascent - builtin.descent);
    r.fallback =
        BuiltFont{add_family(r.atlas, FontDefinitions::toolkit_default(), MONOSPACE_FAMILY, builtin_em), builtin_em};
    for (const Key& key : wanted) {
        if (stop && stop->load()) return false;
        const float em = static_cast<float>(key.centipoints) / 100.0f;
        if (ImFont* f = add_family(r.atlas, defs, key.family, em)) r.built[key] = BuiltFont{f, em};
    }
    return r.atlas.Build();
}

std::atomic<std::uint64_t> g_rasterisations{0};

// On a window's thread with the toolkit's lock held, since the atlas
// allocates through the toolkit, and when it is freed there; on a raster
// thread without it, and then null once `stop` is raised: what was made is
// not whole.
std::shared_ptr<Raster> make_raster(const FontDefinitions& defs, const std::set<Key>& wanted,
                                    const std::atomic<bool>* stop = nullptr) {
    g_rasterisations.fetch_add(1, std::memory_order_relaxed);
    auto r = std::make_shared<Raster>();
    auto stopped = [stop] { return stop && stop->load(); };
    // An atlas that cannot be built (a font that does not read, a texture
    // past the rasteriser's limits) would stop the toolkit's next frame, and
    // the host with it: the toolkit's own font alone is always buildable.
    if (!fill_raster(*r, defs, wanted, stop) && !stopped()) fill_raster(*r, defs, {});
    if (stopped()) return nullptr;
    unsigned char* alpha = nullptr;
    r->atlas.GetTexDataAsAlpha8(&alpha, &r->width, &r->height);
    r->alpha.assign(alpha, alpha + static_cast<std::size_t>(r->width) * static_cast<std::size_t>(r->height));
    // Only this copy is uploaded; the toolkit does not need its own.
    r->atlas.ClearTexData();
    return r;
}

// What makes two rasters the same: the font data (by address, since it is
// used in place), the families and the sizes.
std::string raster_key(const FontDefinitions& defs, const std::set<Key>& wanted) {
    std::string k;
    for (const auto& [id, data] : defs.font_data) {
        k += id;
        k += '@' + std::to_string(reinterpret_cast<std::uintptr_t>(data.ttf.data())) + ':' +
             std::to_string(data.ttf.size()) + ';';
    }
    k += '|';
    for (const auto& [family, ids] : defs.families) {
        k += family + '=';
        for (const std::string& id : ids) k += id + ',';
        k += ';';
    }
    k += '|';
    for (const Key& key : wanted) k += key.family + '@' + std::to_string(key.centipoints) + ';';
    return k;
}

// The process's rasters, shared by its windows: the few most recently asked
// for stay, so a window opened after the last one closed finds its atlas.
// Only finished rasters go in, and the lock is held only to look one up or
// put one in, never while one is made: a window that finds no raster makes
// its own rather than wait for a thread that may not be running, and the
// first raster put in for a key is the one every window shares.
class RasterCache {
  public:
    std::shared_ptr<Raster> find(const std::string& key) {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->first != key) continue;
            std::rotate(entries_.begin(), it, it + 1);
            return entries_.front().second;
        }
        return nullptr;
    }

    // The raster kept for the key: `made`, or one put in meanwhile. What
    // goes is freed after the lock, by the caller's thread.
    std::shared_ptr<Raster> publish(const std::string& key, std::shared_ptr<Raster> made) {
        std::shared_ptr<Raster> dropped;
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->first != key) continue;
            std::rotate(entries_.begin(), it, it + 1);
            dropped = std::move(made);
            return entries_.front().second;
        }
        entries_.insert(entries_.begin(), {key, std::move(made)});
        if (entries_.size() > KEPT) {
            dropped = std::move(entries_.back().second);
            entries_.pop_back();
        }
        return entries_.front().second;
    }

  private:
    static constexpr std::size_t KEPT = 4;
    std::mutex mutex_;
    std::vector<std::pair<std::string, std::shared_ptr<Raster>>> entries_;
};

RasterCache& raster_cache() {
    static fw::UsedByLibraryThreads<RasterCache> cache;
    return cache.get();
}

std::atomic<std::uint64_t> g_unannounced{0};

void add_wanted(std::set<Key>& wanted, std::span<const FontSize> sizes) {
    for (const FontSize& s : sizes) {
        if (!(s.size > 0.0f) || !std::isfinite(s.size) || wanted.size() >= MAX_FONT_SIZES) continue;
        wanted.insert(Key{s.family, static_cast<std::int32_t>(std::lround(s.size * 100.0f))});
    }
}

constexpr const char* RASTER_THREAD_NAME = "quillbend-fonts";

class BackgroundRaster;
// Set while the thread's object exists: a library that never announced an
// editor makes nothing of the toolkit when it is told to stop.
std::atomic<BackgroundRaster*> g_background{nullptr};

// Whether the set is in the process's rasters once this returns, on a
// raster thread that looks at `stop` between the faces and sizes it renders.
bool rasterise_ahead(const FontDefinitions& defs, const std::set<Key>& wanted, const std::atomic<bool>& stop) {
    if (stop.load()) return false;
    const std::string key = raster_key(defs, wanted);
    if (raster_cache().find(key)) return true;
    std::shared_ptr<Raster> made = make_raster(defs, wanted, &stop);
    if (!made) return false;
    raster_cache().publish(key, std::move(made));
    return true;
}

void run_raster_thread(const FontDefinitions& defs, const std::set<Key>& wanted, const std::function<void()>& also,
                       const std::atomic<bool>& stop) {
    fw::name_current_thread(RASTER_THREAD_NAME);
    RasterThreadScope raster_thread(stop);
    try {
        // What a window's font atlas starts from, then the set.
        if (!rasterise_ahead(FontDefinitions::toolkit_default(), {}, stop) || !rasterise_ahead(defs, wanted, stop))
            return;
        if (also && !stop.load()) also();
    } catch (...) {
        // Out of memory: the first window does it itself.
    }
}

// The one thread that rasterises ahead. It can be stopped between the faces
// and sizes it renders, and is, when the library is about to go: stopped, it
// puts in nothing half made, and whatever it left undone is made by the
// first window that needs it, or by the thread of a later start. Each start
// has a stop flag of its own, so a thread that an unload let go stays
// stopped whatever starts after it.
class BackgroundRaster {
  public:
    // Only a library unloaded or a process ended without the unload's stop
    // finds the thread still held here.
    ~BackgroundRaster() {
        g_background.store(nullptr);
        end(true, fw::LibraryThread::Clock::time_point::max());
    }

    void start(FontDefinitions defs, std::set<Key> wanted, std::function<void()> also) {
        std::lock_guard lock(mutex_);
        if (stop_) return;
        auto stop = std::make_shared<std::atomic<bool>>(false);
        // Without a thread the first window rasterises them itself.
        if (thread_.start([stop, defs = std::move(defs), wanted = std::move(wanted), also = std::move(also)] {
                run_raster_thread(defs, wanted, also, *stop);
            }))
            stop_ = std::move(stop);
    }

    // Whether the thread has ended by the deadline; with `cut_short`, asks it
    // to stop first, and a later start runs it again.
    bool end(bool cut_short, fw::LibraryThread::Clock::time_point deadline) {
        std::lock_guard lock(mutex_);
        if (cut_short && stop_) {
            stop_->store(true);
            stop_->notify_all();
        }
        const bool ended = thread_.end_by(deadline);
        if (cut_short) stop_.reset();
        return ended;
    }

  private:
    std::mutex mutex_;
    fw::LibraryThread thread_;
    // The flag of the thread in force, if one was started.
    std::shared_ptr<std::atomic<bool>> stop_;
};

BackgroundRaster& background_raster() {
    // What the thread uses outlives it: made first.
    raster_cache();
    builtin_ttf();
    static BackgroundRaster background;
    g_background.store(&background);
    return background;
}

}  // namespace

FontAtlas::FontAtlas() : faces_(std::make_unique<Faces>()), definitions_(FontDefinitions::toolkit_default()) {
    rebuild_if_needed();
}

FontAtlas::~FontAtlas() {
    // The last window of an atlas frees the toolkit's part of it.
    std::lock_guard toolkit(toolkit_mutex());
    raster_.reset();
}

void FontAtlas::set_definitions(FontDefinitions definitions, std::span<const FontSize> sizes) {
    // Sizes asked for before stay wanted: the same texts follow.
    definitions_ = std::move(definitions);
    add_wanted(wanted_, sizes);
    dirty_ = true;
}

std::uint64_t FontAtlas::unannounced_sizes() { return g_unannounced.load(std::memory_order_relaxed); }

void FontAtlas::prepare_in_background(FontDefinitions definitions, std::span<const FontSize> sizes,
                                      std::function<void()> also) {
    std::set<Key> wanted;
    add_wanted(wanted, sizes);
    background_raster().start(std::move(definitions), std::move(wanted), std::move(also));
}

void FontAtlas::wait_for_background() {
    if (BackgroundRaster* background = g_background.load())
        background->end(false, fw::LibraryThread::Clock::time_point::max());
}

bool FontAtlas::stop_background(std::chrono::steady_clock::time_point deadline) {
    BackgroundRaster* background = g_background.load();
    return !background || background->end(true, deadline);
}

std::uint64_t FontAtlas::rasterisations() { return g_rasterisations.load(std::memory_order_relaxed); }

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

ResolvedFont FontAtlas::resolve(const std::string& family, float size) {
    const FontMetrics metrics = family_metrics(family);
    ResolvedFont r;
    r.ascent = metrics.ascent * size;
    r.row_height = metrics.height() * size;
    const bool known = definitions_.families.count(family) != 0;
    const Key key{family, static_cast<std::int32_t>(std::lround(size * 100.0f))};
    const std::map<Key, BuiltFont>& built = raster_->built;
    auto found = built.find(key);
    if (found == built.end() && known && size > 0.0f && std::isfinite(size)) {
        // A bounded set: text that kept changing size would otherwise grow the
        // atlas without end; sizes past the limit draw scaled.
        if (wanted_.size() < MAX_FONT_SIZES && wanted_.insert(key).second) {
            dirty_ = true;
            g_unannounced.fetch_add(1, std::memory_order_relaxed);
        }
        // Until the next rebuild: the nearest size of the family.
        const BuiltFont* nearest = nullptr;
        std::int32_t best = 0;
        for (auto it = built.lower_bound(Key{family, 0}); it != built.end() && it->first.family == family; ++it) {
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
    } else if (found != built.end()) {
        r.font = found->second.font;
        r.scale = size / found->second.em_size;
        return r;
    }
    r.font = raster_->fallback.font;
    r.scale = size / raster_->fallback.em_size;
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

bool FontAtlas::rebuild_if_needed() {
    if (!dirty_) return false;
    dirty_ = false;
    std::lock_guard toolkit(toolkit_mutex());
    // Not waiting for the thread that may be rasterising the same: it may
    // not get to run for seconds on a busy machine, and this takes no longer
    // than the work.
    const std::string key = raster_key(definitions_, wanted_);
    std::shared_ptr<Raster> next = raster_cache().find(key);
    if (!next) next = raster_cache().publish(key, make_raster(definitions_, wanted_));
    // A size that did not fit was dropped from the raster; wanting it again
    // would only rebuild the same.
    if (next == raster_) return false;
    raster_ = std::move(next);
    ++generation_;
    return true;
}

}  // namespace qb::gui
