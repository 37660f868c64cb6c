#pragma once
// Draws a window's frame with OpenGL 3.2 core: the toolkit's triangles with
// premultiplied blending (one, one minus source alpha), clipped per command,
// on the window's textures, which it uploads and deletes as the window's
// texture store says. Lives in one GL context; that context must be current
// for every call, the destructor included.
#include <cstdint>
#include <map>
#include <memory>

#include "platform/gui/context.h"

namespace qb::gl {

class GlPainter {
  public:
    // Empty when the shaders cannot be built (the reason is logged).
    static std::unique_ptr<GlPainter> create();
    ~GlPainter();
    GlPainter(const GlPainter&) = delete;
    GlPainter& operator=(const GlPainter&) = delete;

    // Clears the framebuffer of the given pixel size and draws the context's
    // last frame into it, scaled from the context's logical size; after a
    // partial frame, draws over what the framebuffer holds inside the region
    // only.
    void paint(gui::Context& context, int framebuffer_width, int framebuffer_height);

    // A copy of the framebuffer's pixels inside a rectangle of whole pixels
    // (x, y from the framebuffer's bottom left, as GL counts), kept until the
    // next keep; and that copy put back where it was taken, exactly, into the
    // framebuffer of the given size. False when there is nothing kept for the
    // rectangle.
    void keep(int x, int y, int width, int height);
    bool put_back(int x, int y, int width, int height, int framebuffer_width, int framebuffer_height);

    // GL textures alive: the font atlas and every uploaded named texture.
    std::size_t texture_count() const { return textures_.size() + (font_texture_ ? 1 : 0); }

  private:
    GlPainter() = default;
    void sync_textures(gui::Context& context);

    unsigned program_ = 0;
    unsigned vao_ = 0;
    unsigned vbo_ = 0;
    unsigned ebo_ = 0;
    int projection_location_ = -1;
    int texture_location_ = -1;
    unsigned font_texture_ = 0;
    std::uint32_t font_generation_ = 0;
    std::map<std::uint64_t, unsigned> textures_;
    // What keep copied.
    unsigned kept_texture_ = 0;
    int kept_width_ = 0;
    int kept_height_ = 0;
};

}  // namespace qb::gl
