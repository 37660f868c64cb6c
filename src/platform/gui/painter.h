#pragma once
// Painting onto one layer of the window: shapes are drawn in the order they
// are added, each clipped to the painter's clip rectangle. Colours are taken
// as premultiplied bytes and blended as such; anti-aliased edges fade all
// four channels together, so a translucent colour never gains a halo.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/gui/geometry.h"
#include "platform/gui/text_layout.h"
#include "platform/gui/textures.h"

struct ImDrawList;

namespace qb::gui {

struct Vertex {
    Vec2 pos;
    Vec2 uv;
    Colour colour;
};

// Triangles as index triples into the vertices, drawn on one texture. Meshes
// drawn on the font texture use its white texel so they show their vertex
// colours unchanged.
struct Mesh {
    std::vector<std::uint32_t> indices;
    std::vector<Vertex> vertices;
    TextureId texture = texture_id_of(FONT_TEXTURE_KEY);
};

class Painter {
  public:
    Painter(ImDrawList* list, const Rect& clip, Vec2 white_uv) : list_(list), clip_(clip), white_uv_(white_uv) {}

    const Rect& clip_rect() const { return clip_; }
    // A painter on the same layer clipped to the intersection of this
    // painter's clip and the given rectangle.
    Painter with_clip_rect(const Rect& rect) const { return Painter(list_, clip_.intersect(rect), white_uv_); }
    // The texture coordinate of the font texture's white texel.
    Vec2 white_uv() const { return white_uv_; }

    void rect_filled(const Rect& rect, float radius, Colour colour) const;
    // The outline lies inside the rectangle: its outer edge is the rectangle's.
    void rect_stroke(const Rect& rect, float radius, Stroke stroke) const;
    void circle_filled(Vec2 center, float radius, Colour colour) const;
    // Centred on the circle.
    void circle_stroke(Vec2 center, float radius, Stroke stroke) const;
    void line_segment(Vec2 a, Vec2 b, Stroke stroke) const;
    // An open polyline, stroked centred on its path.
    void polyline(std::span<const Vec2> points, Stroke stroke) const;
    // Meshes of more than 65535 vertices are not drawn.
    void mesh(const Mesh& mesh) const;
    void image(TextureId texture, const Rect& rect, const Rect& uv, Colour tint) const;
    // A laid-out text with its top-left corner at the point. Baselines fall on
    // whole pixel rows, where the glyphs were rasterised.
    void galley(Vec2 top_left, const Galley& galley) const;

  private:
    void push() const;
    void pop() const;

    ImDrawList* list_;
    Rect clip_;
    Vec2 white_uv_;
};

}  // namespace qb::gui
