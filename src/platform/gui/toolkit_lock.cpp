#include "platform/gui/toolkit_lock.h"

#include <imgui.h>
#include <stb_truetype.h>

#include <cstddef>

namespace qb::gui {
namespace {

thread_local const std::atomic<bool>* t_raster_stop = nullptr;
constinit std::atomic<RasterCheckpoint> g_checkpoint{nullptr};

}  // namespace

std::recursive_mutex& toolkit_mutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

RasterThreadScope::RasterThreadScope(const std::atomic<bool>& stop) noexcept { t_raster_stop = &stop; }

RasterThreadScope::~RasterThreadScope() { t_raster_stop = nullptr; }

void set_raster_checkpoint(RasterCheckpoint checkpoint) noexcept { g_checkpoint.store(checkpoint); }

}  // namespace qb::gui

// The link sends the toolkit's atlas code, and ours, here instead of to the
// toolkit's allocation functions and the glyph renderer; __real_ names reach
// the originals. The allocator functions are set once, before any thread
// starts (never, here), so reading them needs no lock.
extern "C" {
void* __real__ZN5ImGui8MemAllocEm(std::size_t size);
void __real__ZN5ImGui7MemFreeEPv(void* ptr);
int __real_stbtt_PackFontRangesRenderIntoRects(stbtt_pack_context* spc, const stbtt_fontinfo* info,
                                               stbtt_pack_range* ranges, int num_ranges, stbrp_rect* rects);

void* __wrap__ZN5ImGui8MemAllocEm(std::size_t size) {
    if (!qb::gui::t_raster_stop) return __real__ZN5ImGui8MemAllocEm(size);
    ImGuiMemAllocFunc alloc = nullptr;
    ImGuiMemFreeFunc free_fn = nullptr;
    void* user_data = nullptr;
    ImGui::GetAllocatorFunctions(&alloc, &free_fn, &user_data);
    return alloc(size, user_data);
}

void __wrap__ZN5ImGui7MemFreeEPv(void* ptr) {
    if (!qb::gui::t_raster_stop) return __real__ZN5ImGui7MemFreeEPv(ptr);
    ImGuiMemAllocFunc alloc = nullptr;
    ImGuiMemFreeFunc free_fn = nullptr;
    void* user_data = nullptr;
    ImGui::GetAllocatorFunctions(&alloc, &free_fn, &user_data);
    free_fn(ptr, user_data);
}

// Once per face at a size: where a raster thread looks whether to go on.
int __wrap_stbtt_PackFontRangesRenderIntoRects(stbtt_pack_context* spc, const stbtt_fontinfo* info,
                                               stbtt_pack_range* ranges, int num_ranges, stbrp_rect* rects) {
    if (const std::atomic<bool>* stop = qb::gui::t_raster_stop) {
        if (const qb::gui::RasterCheckpoint checkpoint = qb::gui::g_checkpoint.load()) checkpoint(*stop);
        if (stop->load()) return 0;
    }
    return __real_stbtt_PackFontRangesRenderIntoRects(spc, info, ranges, num_ranges, rects);
}
}
