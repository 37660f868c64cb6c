#pragma once
// What a window shell passes to the editor's toolkit between two frames, and
// the cursor shapes the editor may ask it for. Positions are logical points
// of the editor window, origin top left, y downwards.
#include <cstdint>

namespace qb::fw {

enum class PointerButton : std::uint8_t { Primary, Secondary, Middle };

struct InputEvent {
    enum class Kind : std::uint8_t { PointerMoved, PointerLeft, Button, Wheel };
    Kind kind = Kind::PointerMoved;
    // The pointer position for moves and buttons; the scroll distance in
    // points for the wheel, positive when the content would move right or
    // down (the wheel turned away from the user).
    float x = 0.0f;
    float y = 0.0f;
    PointerButton button = PointerButton::Primary;
    bool pressed = false;

    static InputEvent moved(float x, float y) { return {Kind::PointerMoved, x, y}; }
    static InputEvent left() { return {Kind::PointerLeft}; }
    static InputEvent press(float x, float y, PointerButton b = PointerButton::Primary) {
        return {Kind::Button, x, y, b, true};
    }
    static InputEvent release(float x, float y, PointerButton b = PointerButton::Primary) {
        return {Kind::Button, x, y, b, false};
    }
    static InputEvent wheel(float dx, float dy) { return {Kind::Wheel, dx, dy}; }
};

enum class CursorIcon : std::uint8_t { Default, Grab, PointingHand, ResizeHorizontal, ResizeVertical };

}  // namespace qb::fw
