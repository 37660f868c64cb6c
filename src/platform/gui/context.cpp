#include "platform/gui/context.h"

#include <cfloat>

#include <imgui.h>

namespace qb::gui {
namespace {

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
    if (in_frame_) end_frame();
    ImGuiContext* outer = ImGui::GetCurrentContext();
    ImGui::DestroyContext(imgui_);
    ImGui::SetCurrentContext(outer == imgui_ ? nullptr : outer);
}

void Context::begin_frame(std::span<const fw::InputEvent> events, double time) {
    fonts_->rebuild_if_needed();
    fonts_->imgui_atlas()->SetTexID(texture_id_of(FONT_TEXTURE_KEY));

    outer_ = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(imgui_);
    ImGuiIO& io = ImGui::GetIO();
    // A rebuild may have brought another of the process's shared atlases.
    io.Fonts = fonts_->imgui_atlas();
    io.DisplaySize = screen_size_;
    io.DeltaTime = last_time_ < 0.0 || time <= last_time_ ? 1.0f / 60.0f : static_cast<float>(time - last_time_);
    last_time_ = time;

    interaction_.begin_frame(events, time);
    const auto pointer = interaction_.pointer();
    io.MousePos = pointer ? ImVec2(pointer->x, pointer->y) : ImVec2(-FLT_MAX, -FLT_MAX);

    ImGuiStyle& s = ImGui::GetStyle();
    s.Colors[ImGuiCol_PopupBg] = to_vec4(style_.window_fill);
    s.Colors[ImGuiCol_Border] = to_vec4(style_.window_stroke.colour);
    s.Colors[ImGuiCol_Text] = to_vec4(style_.noninteractive_fg_stroke.colour);
    s.PopupBorderSize = style_.window_stroke.width;
    s.PopupRounding = style_.window_corner_radius;
    s.WindowRounding = style_.window_corner_radius;

    cursor_ = fw::CursorIcon::Default;
    ImGui::NewFrame();
    in_frame_ = true;
}

void Context::end_frame() {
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
    interaction_.end_frame();
    in_frame_ = false;
    ImGui::SetCurrentContext(outer_);
    outer_ = nullptr;
}

std::vector<std::string> Context::take_url_requests() {
    std::vector<std::string> out;
    out.swap(urls_);
    return out;
}

Painter Context::layer_painter() const {
    const ImVec2 white = fonts_->white_uv();
    return Painter(ImGui::GetBackgroundDrawList(), Rect{{0, 0}, screen_size_}, Vec2{white.x, white.y});
}

void Context::show_tooltip(const Response& response, std::string_view text) {
    if (!in_frame_ || !response.hovered || interaction_.primary_down()) return;
    if (interaction_.hovered_for(response.id) < TOOLTIP_DELAY_SECONDS) return;
    const ResolvedFont font = fonts_->resolve(style_.body.family, style_.body.size);
    ImGui::BeginTooltip();
    ImGui::PushFont(font.font);
    ImGui::SetWindowFontScale(font.scale);
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + style_.tooltip_width);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::PopFont();
    ImGui::EndTooltip();
}

}  // namespace qb::gui
