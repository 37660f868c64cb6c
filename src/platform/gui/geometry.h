#pragma once
// Points, rectangles and colours of the editor's drawing. Coordinates are
// logical points, origin top left, y downwards. Colours are 8-bit RGBA with
// the colour channels already multiplied by alpha, as the painter blends them.
#include <algorithm>
#include <cstdint>

#include <imgui.h>

namespace qb::gui {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend bool operator==(Vec2 a, Vec2 b) = default;
    operator ImVec2() const { return ImVec2(x, y); }
};

struct Rect {
    Vec2 min;
    Vec2 max;

    static Rect from_corners(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y1}}; }
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
    Vec2 center() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
    // Half-open on the far edges, so neighbouring rectangles never share a point.
    bool contains(Vec2 p) const { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }
    Rect intersect(const Rect& o) const {
        Rect r{{std::max(min.x, o.min.x), std::max(min.y, o.min.y)},
               {std::min(max.x, o.max.x), std::min(max.y, o.max.y)}};
        r.max.x = std::max(r.max.x, r.min.x);
        r.max.y = std::max(r.max.y, r.min.y);
        return r;
    }
    friend bool operator==(const Rect& a, const Rect& b) = default;
};

struct Colour {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;

    static constexpr Colour rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b, 255}; }
    // The four bytes as painted, already premultiplied.
    static constexpr Colour rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
        return {r, g, b, a};
    }
    ImU32 packed() const { return IM_COL32(r, g, b, a); }
    friend bool operator==(Colour x, Colour y) = default;
};

inline constexpr Colour TRANSPARENT{0, 0, 0, 0};
inline constexpr Colour WHITE{255, 255, 255, 255};

struct Stroke {
    float width = 1.0f;
    Colour colour;
};

}  // namespace qb::gui
