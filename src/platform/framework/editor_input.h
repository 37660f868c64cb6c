#pragma once
// What a window shell passes to the editor's toolkit between two frames, and
// the cursor shapes the editor may ask it for. Positions are logical points
// of the editor window, origin top left, y downwards.
#include <cstdint>
#include <optional>

namespace qb::fw {

enum class PointerButton : std::uint8_t { Primary, Secondary, Middle };

// The keys the toolkit acts on: moving the keyboard focus between controls,
// activating the focused one, and letting go of the focus.
enum class Key : std::uint8_t { Tab, Space, Enter, Escape };

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

struct InputEvent {
    enum class Kind : std::uint8_t { PointerMoved, PointerLeft, Button, Wheel, Key, FocusLost, ButtonCancelled };
    Kind kind = Kind::PointerMoved;
    // The pointer position for moves and buttons; the scroll distance in
    // points for the wheel, positive when the content would move right or
    // down (the wheel turned away from the user).
    float x = 0.0f;
    float y = 0.0f;
    PointerButton button = PointerButton::Primary;
    // Buttons and keys: down or up.
    bool pressed = false;
    Key key = Key::Tab;
    Modifiers modifiers;
    // A key held down long enough for the keyboard to repeat it.
    bool repeat = false;
    // When the window system says the event happened, in seconds on a clock
    // of the window's own; empty when it does not say, and the event then
    // counts as made at the time of the frame that takes it. Two frames
    // apart is no measure of how quickly the user clicked twice: a busy host
    // may hand one frame both clicks, or two frames close together after a
    // stall.
    std::optional<double> time;

    static InputEvent moved(float x, float y) { return at(Kind::PointerMoved, x, y); }
    static InputEvent left() { return at(Kind::PointerLeft, 0.0f, 0.0f); }
    static InputEvent press(float x, float y, PointerButton b = PointerButton::Primary) {
        return button_event(x, y, b, true);
    }
    static InputEvent release(float x, float y, PointerButton b = PointerButton::Primary) {
        return button_event(x, y, b, false);
    }
    static InputEvent wheel(float dx, float dy) { return at(Kind::Wheel, dx, dy); }
    static InputEvent key_press(Key k, Modifiers m = {}, bool repeat = false) { return key_event(k, m, true, repeat); }
    static InputEvent key_release(Key k, Modifiers m = {}) { return key_event(k, m, false, false); }
    // The window no longer gets the keyboard.
    static InputEvent focus_lost() { return at(Kind::FocusLost, 0.0f, 0.0f); }
    // A held button that the window will never hear released (it was
    // hidden): let go where the pointer was, counting as neither a click nor
    // a movement.
    static InputEvent cancelled(PointerButton b = PointerButton::Primary) {
        InputEvent e = at(Kind::ButtonCancelled, 0.0f, 0.0f);
        e.button = b;
        return e;
    }
    // This event as made at `seconds`.
    InputEvent stamped(double seconds) const {
        InputEvent e = *this;
        e.time = seconds;
        return e;
    }

  private:
    static InputEvent at(Kind kind, float x, float y) {
        InputEvent e;
        e.kind = kind;
        e.x = x;
        e.y = y;
        return e;
    }
    static InputEvent button_event(float x, float y, PointerButton b, bool pressed) {
        InputEvent e = at(Kind::Button, x, y);
        e.button = b;
        e.pressed = pressed;
        return e;
    }
    static InputEvent key_event(Key k, Modifiers m, bool pressed, bool repeat) {
        InputEvent e = at(Kind::Key, 0.0f, 0.0f);
        e.key = k;
        e.modifiers = m;
        e.pressed = pressed;
        e.repeat = repeat;
        return e;
    }
};

enum class CursorIcon : std::uint8_t { Default, Grab, PointingHand, ResizeHorizontal, ResizeVertical };

}  // namespace qb::fw
