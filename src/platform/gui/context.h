#pragma once
// One window's toolkit state: its immediate-mode context, font atlas, named
// textures, style and pointer interaction. Every window has its own, so two
// editors open at once share nothing but the process's rasterised fonts. A
// frame is begin_frame, the editor's drawing and handling, end_frame; then
// the painter draws draw_data().
//
// A partial frame, begin_region to end_region, repaints one region of the
// window over what the last frame left there: nothing but painting happens
// in it (no input, no interaction, none of the toolkit's own windows), and
// the painter draws only inside the region.
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/editor_input.h"
#include "platform/gui/fonts.h"
#include "platform/gui/geometry.h"
#include "platform/gui/interaction.h"
#include "platform/gui/painter.h"
#include "platform/gui/style.h"
#include "platform/gui/text_layout.h"
#include "platform/gui/textures.h"

struct ImGuiContext;
struct ImDrawData;
struct ImDrawList;

namespace qb::gui {

class Context {
  public:
    explicit Context(Vec2 screen_size);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // time: seconds on a steady clock. Takes the events as far as one frame
    // takes them (see Interaction) and answers how many it took.
    std::size_t begin_frame(std::span<const fw::InputEvent> events, double time);
    void end_frame();
    // The frame's triangles, valid from end_frame (or end_region) to the next
    // begin_frame (or begin_region).
    ImDrawData* draw_data() const { return draw_data_; }
    // After a partial frame, the region it repainted; empty after a whole one.
    std::optional<Rect> damage() const { return damage_; }

    // A partial frame over the region, after at least one whole frame; the
    // painter paints on the window's layer.
    Painter begin_region(const Rect& region);
    void end_region();

    // Whether a whole frame has to run at this time even with no input and
    // nothing else changed: a tooltip's delay has run out, the toolkit's own
    // windows are still settling into place, a text size is new, or the
    // controls under the pointer changed.
    bool wants_frame(double time) const;
    // Whether the last whole frame drew anything over the window's layer (a
    // tooltip, the keyboard's focus ring), which a partial frame would cut.
    bool has_overlays() const { return overlays_; }
    fw::CursorIcon cursor() const { return cursor_; }
    std::vector<std::string> take_url_requests();

    // Takes effect from the next frame on; the sizes are rasterised before it.
    void set_fonts(FontDefinitions definitions, std::span<const FontSize> sizes = {}) {
        fonts_->set_definitions(std::move(definitions), sizes);
    }
    FontAtlas& fonts() { return *fonts_; }
    Style& style() { return style_; }
    TextureHandle load_texture(std::string name, Image image, TextureOptions options) {
        return textures_->load(std::move(name), std::move(image), options);
    }
    TextureStore& textures() { return *textures_; }

    // During a frame.
    Vec2 screen_size() const { return screen_size_; }
    Painter layer_painter() const;
    Galley layout(const LayoutJob& job) { return gui::layout(*fonts_, job); }
    Response interact(const Rect& rect, Id id, Sense sense) { return interaction_.interact(rect, id, sense); }
    Vec2 raw_scroll_delta() const { return interaction_.raw_scroll_delta(); }
    std::optional<Vec2> pointer_pos() const { return interaction_.pointer(); }
    void request_cursor(fw::CursorIcon shape) { cursor_ = shape; }
    // Handed to the window shell after the frame, which opens it in a new
    // browser tab.
    void open_url(std::string url) { urls_.push_back(std::move(url)); }
    // Shows the text as the control's tooltip once it has been hovered for
    // a moment, in the style's body text, window fill and stroke, laid out
    // by tooltip_layout.
    void show_tooltip(const Response& response, std::string_view text);
    // A tooltip's text in the style's body text, its rows broken at spaces to
    // fit the style's tooltip width; only a word wider than that is broken
    // inside.
    Galley tooltip_layout(std::string_view text);

  private:
    ImGuiContext* imgui_ = nullptr;
    ImGuiContext* outer_ = nullptr;  // whatever was current before our frame
    std::unique_ptr<FontAtlas> fonts_;
    std::shared_ptr<TextureStore> textures_;
    Style style_;
    Interaction interaction_;
    Vec2 screen_size_;
    double last_time_ = -1.0;
    ImDrawData* draw_data_ = nullptr;
    std::optional<Rect> damage_;
    // The partial frame's one list of triangles and what the painter is
    // handed for it.
    std::unique_ptr<ImDrawList> region_list_;
    ImDrawList* region_lists_[1] = {nullptr};
    std::unique_ptr<ImDrawData> region_data_;
    // When a tooltip waiting for its delay is due; infinity when none waits.
    double wake_at_ = 0.0;
    bool settling_ = false;
    bool overlays_ = false;
    fw::CursorIcon cursor_ = fw::CursorIcon::Default;
    std::vector<std::string> urls_;
    bool in_frame_ = false;
    // The toolkit's lock, from begin_frame to end_frame and from
    // begin_region to end_region.
    std::unique_lock<std::recursive_mutex> frame_lock_;
};

}  // namespace qb::gui
