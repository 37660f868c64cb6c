#pragma once
// Per-control pointer interaction over rectangles, with the rules the editor's
// controls are written against:
// - Controls register a rectangle, an id and a sense each frame. Where
//   rectangles overlap, the one registered later is on top: hovering and
//   presses go to the topmost control under the pointer (judged on the
//   previous frame's registrations, since a frame cannot know what is
//   registered after the control asking).
// - A click is a primary press and release on the same control without the
//   pointer moving DRAG_THRESHOLD points from where it was pressed, released
//   inside the control. A double click is a click whose press comes within
//   DOUBLE_CLICK_SECONDS of the previous click's press, by the times the
//   window system gives its events, and within DOUBLE_CLICK_DISTANCE points
//   of it, on the same control.
// - On a control that senses dragging, the press becomes a drag once the
//   pointer has moved DRAG_THRESHOLD points: drag started in that frame,
//   dragged in every frame until the release, drag stopped in the frame of
//   the release. A drag is never also a click. The first frame's movement is
//   the whole distance from the press, so no movement is lost to the threshold.
//   A drag released within a frame is also dragged in that frame, up to where
//   it was released, before it stops. A held button let go without a release
//   (the window was hidden) stops a drag where it was and is never a click.
// - While the button is held, only the pressed control counts as hovered.
// - A frame takes its input in order, and each control sees one outcome of
//   each kind per frame, so a frame never takes two of the user's actions
//   on the buttons or the keys: it ends its input before a primary press or
//   an activating key that follows a release, a let-go or an activation in
//   it, and the rest is the next frame's. A release and a new drag of one
//   control in one frame would otherwise read as a single drag that never
//   ends, and two clicks as one.
// - The keyboard reaches controls through a focus that only the keyboard
//   gives: Tab moves it to the next control that senses clicks (in the order
//   they were registered, wrapping around), Shift+Tab to the previous one.
//   Space or Enter on the focused control is a click without a pointer
//   position; a key held until it repeats clicks once. Escape, a primary
//   press anywhere, or the window losing the keyboard takes the focus away.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/framework/editor_input.h"
#include "platform/gui/geometry.h"

namespace qb::gui {

inline constexpr float DRAG_THRESHOLD = 6.0f;
inline constexpr double DOUBLE_CLICK_SECONDS = 0.3;
inline constexpr float DOUBLE_CLICK_DISTANCE = 5.0f;
// A hovered control shows its tooltip after this long.
inline constexpr double TOOLTIP_DELAY_SECONDS = 0.5;

using Id = std::uint32_t;

// Widget ids from a text, or from a pair of texts (a prefix and a name).
Id make_id(std::string_view text);
Id make_id(std::string_view prefix, std::string_view name);

enum class Sense : std::uint8_t { Hover, Click, ClickAndDrag };

struct Response {
    Id id = 0;
    Rect rect;
    Sense sense = Sense::Hover;
    bool hovered = false;
    bool clicked = false;
    bool double_clicked = false;
    bool drag_started = false;
    bool dragged = false;
    bool drag_stopped = false;
    // The primary button went down on this control and is still held.
    bool is_pointer_button_down_on = false;
    // Where the pointer is while the control is pressed, dragged or clicked.
    std::optional<Vec2> interact_pointer_pos;
    // The pointer's movement in this frame while dragged.
    Vec2 drag_delta;
    bool has_focus = false;
};

class Interaction {
  public:
    // Feeds one frame's input, from the first event on, as far as one frame
    // takes it; time is in seconds. Answers how many events were taken: the
    // rest are the next frame's.
    std::size_t begin_frame(std::span<const fw::InputEvent> events, double time);
    Response interact(const Rect& rect, Id id, Sense sense);
    void end_frame();

    std::optional<Vec2> pointer() const { return pointer_; }
    bool primary_down() const { return press_.has_value(); }
    // The sum of this frame's wheel movements, in points.
    Vec2 raw_scroll_delta() const { return scroll_; }
    // How long the control under the pointer has been so.
    double hovered_for(Id id) const;
    // The focused control's rectangle as registered this frame, if any.
    std::optional<Rect> focused_rect() const;
    // Whether the last frame registered other controls than the one before:
    // the next frame may then judge the pointer differently with no input.
    bool registrations_changed() const { return registrations_changed_; }

  private:
    struct Registered {
        Id id;
        Rect rect;
        Sense sense;
        friend bool operator==(const Registered&, const Registered&) = default;
    };
    struct Press {
        Id id = 0;
        Sense sense = Sense::Hover;
        Vec2 origin;
        double time = 0.0;
        bool dragging = false;
    };

    const Registered* topmost(Vec2 p, bool pressable_only) const;
    void on_press(Vec2 p, double time);
    void on_release(Vec2 p);
    void on_cancel();
    void on_key(const fw::InputEvent& e);
    void move_focus(bool backwards);

    std::vector<Registered> previous_;
    std::vector<Registered> current_;
    bool registrations_changed_ = false;
    std::optional<Vec2> pointer_;
    std::optional<Vec2> pointer_at_last_frame_;
    std::optional<Press> press_;
    double time_ = 0.0;
    Vec2 scroll_;

    // This frame's outcomes.
    // The topmost control of the last frame under the pointer; 0 when none
    // was, and then any control that has the pointer inside counts.
    Id hover_id_ = 0;
    Id clicked_id_ = 0;
    Vec2 click_pos_;
    bool double_click_ = false;
    Id drag_started_id_ = 0;
    Id drag_stopped_id_ = 0;
    Id activated_id_ = 0;
    // Where the drag that started last was pressed.
    Vec2 drag_origin_;
    // The drag released in this frame, and where.
    struct Released {
        Id id = 0;
        Vec2 at;
    };
    std::optional<Released> released_drag_;

    Id focus_id_ = 0;
    // The press of the last click that may begin a double click.
    Id last_click_id_ = 0;
    double last_click_time_ = -1e9;
    Vec2 last_click_origin_;
    Id hover_since_id_ = 0;
    double hover_since_ = 0.0;
};

}  // namespace qb::gui
