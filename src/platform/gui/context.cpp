/*
 * Gives each window its own immediate-mode toolkit context and runs its frames against it, since
 * the toolkit keeps a single process-wide current context. A whole frame, begin_frame to
 * end_frame, takes the toolkit lock, makes this context current, feeds it time, pointer and style,
 * and on end renders it. It also records whether tooltips are still settling and whether anything
 * was drawn over the editor's layer, then restores the previous context and releases the lock. A
 * partial frame, begin_region to end_region, paints into a private draw list built on the
 * context's shared draw data. draw_data_ points at either the whole frame's output or the
 * region's, whichever ran last.
 */
#include "platform/gui/context.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include <imgui.h>
#include <imgui_internal.h>

#include "platform/gui/toolkit_lock.h"

namespace qb::gui {
namespace {

// Premultiplied to straight colour by dividing each channel by alpha: (64, 0, 0, 128) gives a ≈
// 0.502 and red 64/255/0.502 = 0.5. Zero alpha returns transparent black rather than dividing by
// zero.
ImVec4 to_vec4(Colour c) {
    // The toolkit's own widgets take straight colours; ours are premultiplied.
    if (c.a == 0) return ImVec4(0, 0, 0, 0);
    const float a = static_cast<float>(c.a) / 255.0f;
    return ImVec4(static_cast<float>(c.r) / 255.0f / a, static_cast<float>(c.g) / 255.0f / a,
                  static_cast<float>(c.b) / 255.0f / a, a);
}

}  // namespace

Context::Context(Vec2 screen_size)
    : fonts_(std::make_unique<FontAtlas>()), textures_(TextureStore::create()), screen_size_(screen_size) {
    std::lock_guard toolkit(toolkit_mutex());
    // The previous context is put back at the end, so building a window does not disturb another
    // window's current context.
    ImGuiContext* outer = ImGui::GetCurrentContext();
    imgui_ = ImGui::CreateContext(fonts_->imgui_atlas());
    ImGui::SetCurrentContext(imgui_);
    ImGuiIO& io = ImGui::GetIO();
    // The toolkit must leave no files behind in the host's working folder.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    ImGui::StyleColorsDark();
    ImGui::SetCurrentContext(outer);
}

Context::~Context() {
    std::lock_guard toolkit(toolkit_mutex());
    // Ends any open frame first, so its lock and the outer context are released and restored
    // before teardown.
    if (in_frame_) end_frame();
    if (frame_lock_.owns_lock()) frame_lock_.unlock();
    // The region list was made from this context's shared draw data, so it goes before the context
    // is destroyed.
    region_list_.reset();
    ImGuiContext* outer = ImGui::GetCurrentContext();
    ImGui::DestroyContext(imgui_);
    // If this context was current, none is left current rather than a dangling one.
    ImGui::SetCurrentContext(outer == imgui_ ? nullptr : outer);
}

std::size_t Context::begin_frame(std::span<const fw::InputEvent> events, double time) {
    // Held until end_frame; a lock already held from an unfinished partial frame is kept, not
    // taken twice.
    if (!frame_lock_.owns_lock()) frame_lock_ = std::unique_lock(toolkit_mutex());
    fonts_->rebuild_if_needed();
    fonts_->imgui_atlas()->SetTexID(texture_id_of(FONT_TEXTURE_KEY));

    outer_ = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(imgui_);
    ImGuiIO& io = ImGui::GetIO();
    // A rebuild may have brought another of the process's shared atlases.
    io.Fonts = fonts_->imgui_atlas();
    io.DisplaySize = screen_size_;
    // The first frame, or a clock that did not advance, counts as 1/60 s; otherwise the real step,
    // e.g. 9.98 to 10.00 gives 0.02.
    io.DeltaTime = last_time_ < 0.0 || time <= last_time_ ? 1.0f / 60.0f : static_cast<float>(time - last_time_);
    last_time_ = time;

    const std::size_t taken = interaction_.begin_frame(events, time);
    const auto pointer = interaction_.pointer();
    // The pointer being absent is passed on as the toolkit's "no mouse" position.
    io.MousePos = pointer ? ImVec2(pointer->x, pointer->y) : ImVec2(-FLT_MAX, -FLT_MAX);

    // Copied every frame, so edits to style_ show from the next frame.
    ImGuiStyle& s = ImGui::GetStyle();
    s.Colors[ImGuiCol_PopupBg] = to_vec4(style_.window_fill);
    s.Colors[ImGuiCol_Border] = to_vec4(style_.window_stroke.colour);
    s.Colors[ImGuiCol_Text] = to_vec4(style_.noninteractive_fg_stroke.colour);
    s.PopupBorderSize = style_.window_stroke.width;
    s.PopupRounding = style_.window_corner_radius;
    s.WindowRounding = style_.window_corner_radius;

    cursor_ = fw::CursorIcon::Default;
    // Reset so only this frame's tooltips can schedule a wake, and a whole frame reports no
    // damage.
    wake_at_ = std::numeric_limits<double>::infinity();
    damage_.reset();
    ImGui::NewFrame();
    in_frame_ = true;
    return taken;
}

void Context::end_frame() {
    // Returns early when no frame is open, so the destructor may call it unconditionally.
    if (!in_frame_) return;
    // Over everything the editor drew, so a keyboard user sees where Space
    // will act.
    if (const auto focused = interaction_.focused_rect()) {
        const ImVec2 white = fonts_->white_uv();
        const Painter over(ImGui::GetForegroundDrawList(), Rect{{0, 0}, screen_size_}, Vec2{white.x, white.y});
        constexpr float OUTSET = 3.0f;
        over.rect_stroke(Rect{focused->min - Vec2{OUTSET, OUTSET}, focused->max + Vec2{OUTSET, OUTSET}}, 4.0f,
                         style_.focus_stroke);
    }
    ImGui::Render();
    draw_data_ = ImGui::GetDrawData();
    // The toolkit's windows (tooltips) take a frame or two to size and place
    // themselves before they show as they will stay.
    settling_ = false;
    // Any active toolkit window still hidden or auto-fitting means another frame is needed for it
    // to reach its final place.
    for (const ImGuiWindow* w : GImGui->Windows) {
        if (w->Active && (w->HiddenFramesCanSkipItems > 0 || w->HiddenFramesCannotSkipItems > 0 ||
                          w->HiddenFramesForRenderOnly > 0 || w->AutoFitFramesX > 0 || w->AutoFitFramesY > 0))
            settling_ = true;
    }
    overlays_ = false;
    const ImDrawList* layer = ImGui::GetBackgroundDrawList();
    // Anything with indices outside the background list, which is the editor's layer, counts as an
    // overlay.
    for (int n = 0; draw_data_ && n < draw_data_->CmdListsCount; ++n) {
        const ImDrawList* list = draw_data_->CmdLists[n];
        if (list != layer && list->IdxBuffer.Size > 0) overlays_ = true;
    }
    interaction_.end_frame();
    in_frame_ = false;
    ImGui::SetCurrentContext(outer_);
    outer_ = nullptr;
    if (frame_lock_.owns_lock()) frame_lock_.unlock();
}

std::vector<std::string> Context::take_url_requests() {
    std::vector<std::string> out;
    out.swap(urls_);
    return out;
}

Painter Context::begin_region(const Rect& region) {
    if (!frame_lock_.owns_lock()) frame_lock_ = std::unique_lock(toolkit_mutex());
    // Made once, with this context current, since the shared draw data is fetched from the current
    // context.
    if (!region_list_) {
        // The partial frame draws like the window's layer: the same shared
        // data (anti-aliasing, curve tessellation, the atlas's line texels),
        // which the last whole frame brought up to date.
        ImGuiContext* outer = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(imgui_);
        region_list_ = std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData());
        ImGui::SetCurrentContext(outer);
        region_data_ = std::make_unique<ImDrawData>();
        region_lists_[0] = region_list_.get();
    }
    region_list_->_ResetForNewFrame();
    region_list_->PushTextureID(texture_id_of(FONT_TEXTURE_KEY));
    region_list_->PushClipRect(ImVec2(0.0f, 0.0f), screen_size_, false);
    // Clipped to the screen: (-10,-10)-(50,50) on an 800×600 window becomes (0,0)-(50,50).
    damage_ = region.intersect(Rect{{0.0f, 0.0f}, screen_size_});
    const ImVec2 white = fonts_->white_uv();
    return Painter(region_list_.get(), Rect{{0, 0}, screen_size_}, Vec2{white.x, white.y});
}

void Context::end_region() {
    // Fills the draw data by hand for the single list; it stays what draw_data() returns until the
    // next frame replaces it.
    ImDrawData& d = *region_data_;
    d.Valid = true;
    d.CmdLists = region_lists_;
    d.CmdListsCount = 1;
    d.TotalVtxCount = region_list_->VtxBuffer.Size;
    d.TotalIdxCount = region_list_->IdxBuffer.Size;
    d.DisplayPos = ImVec2(0.0f, 0.0f);
    d.DisplaySize = screen_size_;
    d.FramebufferScale = ImVec2(1.0f, 1.0f);
    draw_data_ = &d;
    if (frame_lock_.owns_lock()) frame_lock_.unlock();
}

bool Context::wants_frame(double time) const {
    // A change in registered controls needs a frame only while a pointer exists to hover them.
    return time >= wake_at_ || settling_ || fonts_->needs_rebuild() ||
           (interaction_.registrations_changed() && interaction_.pointer());
}

Painter Context::layer_painter() const {
    const ImVec2 white = fonts_->white_uv();
    // Uses the current context's background list, so it is only valid between begin_frame and
    // end_frame.
    return Painter(ImGui::GetBackgroundDrawList(), Rect{{0, 0}, screen_size_}, Vec2{white.x, white.y});
}

void Context::show_tooltip(const Response& response, std::string_view text) {
    // No tooltip while the primary button is held, so it does not cover a drag.
    if (!in_frame_ || !response.hovered || interaction_.primary_down()) return;
    const double waited = interaction_.hovered_for(response.id);
    if (waited < TOOLTIP_DELAY_SECONDS) {
        // Nothing else may change meanwhile, yet the tooltip must show then.
        wake_at_ = std::fmin(wake_at_, last_time_ + (TOOLTIP_DELAY_SECONDS - waited));
        return;
    }
    const Galley galley = tooltip_layout(text);
    ImGui::BeginTooltip();
    const ImVec2 top_left = ImGui::GetCursorScreenPos();
    // Reserves the galley's size so the tooltip window sizes itself to the text drawn by hand
    // below.
    ImGui::Dummy(ImVec2(galley.size.x, galley.size.y));
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 white = fonts_->white_uv();
    const ImVec2 clip_min = list->GetClipRectMin();
    const ImVec2 clip_max = list->GetClipRectMax();
    const Painter painter(list, Rect{{clip_min.x, clip_min.y}, {clip_max.x, clip_max.y}}, Vec2{white.x, white.y});
    painter.galley(Vec2{top_left.x, top_left.y}, galley);
    ImGui::EndTooltip();
}

// Laid out by our own layout rather than the toolkit's, whose wrapping also
// breaks rows after a '.' or a ',' and so splits versions and host names.
Galley Context::tooltip_layout(std::string_view text) {
    LayoutJob job;
    job.append(std::string(text), 0.0f,
               TextFormat{style_.body.family, style_.body.size, 0.0f, style_.noninteractive_fg_stroke.colour});
    job.wrap.max_width = style_.tooltip_width;
    return layout(job);
}

}  // namespace qb::gui
