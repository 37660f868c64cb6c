/*
 * Draws shapes, meshes, images and laid-out text into one toolkit draw list. Each primitive sits
 * between push and pop, so it is clipped to the painter's rectangle. Meshes are checked in full
 * before any vertex is written. Glyphs are written directly as textured quads on the font texture,
 * in batches so that each reservation stays small.
 */
#include "platform/gui/painter.h"

#include <cmath>

#include <imgui.h>

namespace qb::gui {

// The false argument stops the toolkit from intersecting with the list's current clip, so this
// painter's rectangle replaces whatever the layer had until the matching pop.
void Painter::push() const { list_->PushClipRect(clip_.min, clip_.max, false); }
void Painter::pop() const { list_->PopClipRect(); }

void Painter::rect_filled(const Rect& rect, float radius, Colour colour) const {
    push();
    list_->AddRectFilled(rect.min, rect.max, colour.packed(), radius);
    pop();
}

void Painter::rect_stroke(const Rect& rect, float radius, Stroke stroke) const {
    // The path is pulled in by half the width on every side, so the stroke's outer edge lands on
    // the rectangle. For example, width 2 on (0,0)-(10,10) strokes a path from (1,1) to (9,9) with
    // the radius reduced by 1, never below 0.
    const float h = stroke.width * 0.5f;
    push();
    list_->PathRect(ImVec2(rect.min.x + h, rect.min.y + h), ImVec2(rect.max.x - h, rect.max.y - h),
                    std::fmax(radius - h, 0.0f));
    list_->PathStroke(stroke.colour.packed(), ImDrawFlags_Closed, stroke.width);
    pop();
}

void Painter::circle_filled(Vec2 center, float radius, Colour colour) const {
    push();
    list_->AddCircleFilled(center, radius, colour.packed());
    pop();
}

void Painter::circle_stroke(Vec2 center, float radius, Stroke stroke) const {
    push();
    // A segment count of 0 lets the toolkit choose the count from the radius.
    list_->AddCircle(center, radius, stroke.colour.packed(), 0, stroke.width);
    pop();
}

void Painter::line_segment(Vec2 a, Vec2 b, Stroke stroke) const {
    push();
    list_->AddLine(a, b, stroke.colour.packed(), stroke.width);
    pop();
}

void Painter::polyline(std::span<const Vec2> points, Stroke stroke) const {
    // Fewer than two points make no segment, so nothing is drawn.
    if (points.size() < 2) return;
    std::vector<ImVec2> pts(points.begin(), points.end());
    push();
    list_->AddPolyline(pts.data(), static_cast<int>(pts.size()), stroke.colour.packed(), ImDrawFlags_None,
                       stroke.width);
    pop();
}

void Painter::mesh(const Mesh& mesh) const {
    // Vertices past 0xFFFF cannot be reached by the toolkit's 16-bit indices, and an empty mesh
    // has nothing to draw.
    if (mesh.vertices.empty() || mesh.indices.empty() || mesh.vertices.size() > 0xFFFF) return;
    // Every index is checked before anything is reserved, so one bad index drops the whole mesh
    // rather than leaving a half-filled reservation.
    for (std::uint32_t i : mesh.indices)
        if (i >= mesh.vertices.size()) return;
    push();
    list_->PushTextureID(mesh.texture);
    list_->PrimReserve(static_cast<int>(mesh.indices.size()), static_cast<int>(mesh.vertices.size()));
    // Read after reserving but before any write, this is the index the first vertex below will
    // get. Adding it to each mesh index makes mesh index 0 point at that vertex.
    const auto base = static_cast<ImDrawIdx>(list_->_VtxCurrentIdx);
    for (std::uint32_t i : mesh.indices) list_->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
    for (const Vertex& v : mesh.vertices) list_->PrimWriteVtx(v.pos, v.uv, v.colour.packed());
    list_->PopTextureID();
    pop();
}

void Painter::image(TextureId texture, const Rect& rect, const Rect& uv, Colour tint) const {
    push();
    list_->AddImage(texture, rect.min, rect.max, uv.min, uv.max, tint.packed());
    pop();
}

void Painter::galley(Vec2 top_left, const Galley& galley) const {
    // Reserved a batch of glyphs at a time: the toolkit indexes a draw list's
    // vertices with 16 bits, so a reservation must stay under 65,536 of them.
    // Between batches it starts a new vertex offset, which the OpenGL painter
    // honours, so a text of any length draws.
    constexpr std::size_t GLYPHS_PER_BATCH = 4096;
    // Only a glyph that exists and has ink gets a quad, so spaces and missing glyphs take no
    // reserved room.
    const auto visible = [](const PlacedGlyph& g) { return g.glyph && g.glyph->Visible; };
    push();
    list_->PushTextureID(texture_id_of(FONT_TEXTURE_KEY));
    for (std::size_t first = 0; first < galley.glyphs.size();) {
        std::size_t end = first;
        std::size_t batch = 0;
        // This scans ahead until it has counted up to GLYPHS_PER_BATCH visible glyphs, stepping
        // over invisible ones. For example, 10,000 visible glyphs make batches of 4096, 4096 and
        // 1808.
        for (; end < galley.glyphs.size() && batch < GLYPHS_PER_BATCH; ++end) batch += visible(galley.glyphs[end]);
        // Each quad takes six indices and four vertices, and PrimRectUV fills exactly that.
        if (batch > 0) list_->PrimReserve(static_cast<int>(batch * 6), static_cast<int>(batch * 4));
        for (; first < end; ++first) {
            const PlacedGlyph& g = galley.glyphs[first];
            if (!visible(g)) continue;
            // The rasteriser placed glyph rows relative to the font's rounded ascent.
            const float baked_baseline = std::floor(g.font->Ascent + 0.5f);
            // The baseline falls on a whole pixel row, so texel rows map onto pixel rows.
            const float baseline = std::round(top_left.y + g.baseline);
            const float x = top_left.x + g.x;
            // Glyph-unit bounds are scaled to points and hung from the baseline by their offset
            // from the baked ascent.
            list_->PrimRectUV(ImVec2(x + g.glyph->X0 * g.scale, baseline + (g.glyph->Y0 - baked_baseline) * g.scale),
                              ImVec2(x + g.glyph->X1 * g.scale, baseline + (g.glyph->Y1 - baked_baseline) * g.scale),
                              ImVec2(g.glyph->U0, g.glyph->V0), ImVec2(g.glyph->U1, g.glyph->V1), g.colour.packed());
        }
    }
    list_->PopTextureID();
    pop();
}

}  // namespace qb::gui
