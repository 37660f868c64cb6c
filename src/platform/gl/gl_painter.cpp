/*
 * Builds one shader program and one vertex array laid out as ImDrawVert. It keeps GL textures in
 * step with the gui context's font atlas and texture store, and draws the context's ImDrawData
 * with premultiplied blending and a scissor per command. paint syncs textures before drawing, so
 * commands find their textures uploaded or freed. keep and put_back copy a framebuffer rectangle
 * into kept_texture_ and draw it back as one unblended quad through the same program and buffers.
 */
#include "platform/gl/gl_painter.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "platform/framework/logger.h"
#include "platform/gl/opengl.h"

namespace qb::gl {
namespace {

// GLSL 1.50 matches the 3.2 core profile. a_pos, a_uv and a_colour get locations 0, 1 and 2 in
// create, which match the vertex array's attribute pointers.
const char* const VERTEX_SHADER = R"(#version 150 core
uniform mat4 u_projection;
in vec2 a_pos;
in vec2 a_uv;
in vec4 a_colour;
out vec2 v_uv;
out vec4 v_colour;
void main() {
    v_uv = a_uv;
    // Anti-aliased edges fade out to vertices that keep the shape's colour
    // channels at alpha 0. Premultiplied, that would add light beside every
    // edge; such a vertex is fully transparent instead.
    v_colour = a_colour.a == 0.0 ? vec4(0.0) : a_colour;
    gl_Position = u_projection * vec4(a_pos, 0.0, 1.0);
}
)";

// The vertex colour scales the texel. A font texel of coverage 128 under opaque white samples as
// about 0.5 in every channel, a premultiplied half-covered pixel.
const char* const FRAGMENT_SHADER = R"(#version 150 core
uniform sampler2D u_texture;
in vec2 v_uv;
in vec4 v_colour;
out vec4 o_colour;
void main() {
    o_colour = v_colour * texture(u_texture, v_uv);
}
)";

// Returns the shader name, or 0 after logging up to 511 bytes of the compiler's log and deleting
// the shader; create tests for 0.
unsigned compile(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        fw::log(fw::LogLevel::Error, std::string("editor: shader does not compile: ") + log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLint gl_filter(gui::TextureFilter f) { return f == gui::TextureFilter::Linear ? GL_LINEAR : GL_NEAREST; }

// Leaves the texture bound to GL_TEXTURE_2D and replaces its whole level 0. A null rgba allocates
// storage without contents, as keep needs. MAX_LEVEL 0 makes the single level complete without
// mipmaps. The unpack state is global, so it is set on every upload.
void upload(GLuint texture, int width, int height, const std::uint8_t* rgba, const gui::TextureOptions& options) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, gl_filter(options.magnification));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, gl_filter(options.minification));
    const GLint wrap = options.wrap == gui::TextureWrap::ClampToEdge ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

// A texture of one byte per texel that reads as that byte in all four
// channels, as premultiplied white with that coverage. A quarter of the
// memory and the upload of the same texture in RGBA; where the channels
// cannot be swizzled (before OpenGL 3.3), it is expanded to RGBA here.
void upload_coverage(GLuint texture, int width, int height, const std::vector<std::uint8_t>& coverage) {
    const gui::TextureOptions options;
    // Swizzle is core from OpenGL 3.3. epoxy_gl_version reports the version times ten, so a 3.2
    // context reads 32 and falls to the extension test.
    if (epoxy_gl_version() >= 33 || epoxy_has_gl_extension("GL_ARB_texture_swizzle")) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, gl_filter(options.magnification));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, gl_filter(options.minification));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        // Every channel reads red, so coverage c samples as (c, c, c, c), the same as the expanded
        // RGBA path.
        const GLint red[4] = {GL_RED, GL_RED, GL_RED, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, red);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        // Rows of one byte per texel need not be 4-byte aligned; with alignment 1, a 513-wide row
        // is read as exactly 513 bytes.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, coverage.data());
        return;
    }
    // The fallback copies each coverage byte into all four channels, using four times the memory.
    std::vector<std::uint8_t> rgba(coverage.size() * 4);
    for (std::size_t i = 0; i < coverage.size(); ++i)
        rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = rgba[4 * i + 3] = coverage[i];
    upload(texture, width, height, rgba.data(), options);
}

}  // namespace

std::unique_ptr<GlPainter> GlPainter::create() {
    const GLuint vs = compile(GL_VERTEX_SHADER, VERTEX_SHADER);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, FRAGMENT_SHADER);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return nullptr;
    }
    // Owned from here, so a link failure returns and the destructor deletes program_; the buffer
    // and array names are still 0 and skipped.
    std::unique_ptr<GlPainter> p(new GlPainter());
    p->program_ = glCreateProgram();
    glAttachShader(p->program_, vs);
    glAttachShader(p->program_, fs);
    // Bindings made before linking take effect at the link.
    glBindAttribLocation(p->program_, 0, "a_pos");
    glBindAttribLocation(p->program_, 1, "a_uv");
    glBindAttribLocation(p->program_, 2, "a_colour");
    glBindFragDataLocation(p->program_, 0, "o_colour");
    glLinkProgram(p->program_);
    // The program keeps the attached shaders until it is deleted, so their names can go now.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p->program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        fw::log(fw::LogLevel::Error, "editor: shader program does not link");
        return nullptr;
    }
    p->projection_location_ = glGetUniformLocation(p->program_, "u_projection");
    p->texture_location_ = glGetUniformLocation(p->program_, "u_texture");

    // The VAO records the element buffer binding and the three attribute pointers into vbo_. The
    // array buffer binding is not part of it, so paint and put_back rebind vbo_ before filling it.
    glGenVertexArrays(1, &p->vao_);
    glGenBuffers(1, &p->vbo_);
    glGenBuffers(1, &p->ebo_);
    glBindVertexArray(p->vao_);
    glBindBuffer(GL_ARRAY_BUFFER, p->vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, p->ebo_);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                          reinterpret_cast<const void*>(offsetof(ImDrawVert, pos)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                          reinterpret_cast<const void*>(offsetof(ImDrawVert, uv)));
    // Colour is four unsigned bytes normalized to the range 0 to 1, so 255 reads as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                          reinterpret_cast<const void*>(offsetof(ImDrawVert, col)));
    glBindVertexArray(0);
    return p;
}

// Names still 0 were never created and are skipped.
GlPainter::~GlPainter() {
    if (kept_texture_) glDeleteTextures(1, &kept_texture_);
    for (const auto& [key, name] : textures_) glDeleteTextures(1, &name);
    if (font_texture_) glDeleteTextures(1, &font_texture_);
    if (ebo_) glDeleteBuffers(1, &ebo_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (program_) glDeleteProgram(program_);
}

void GlPainter::keep(int x, int y, int width, int height) {
    // A rectangle with no area keeps nothing and leaves any earlier copy.
    if (width <= 0 || height <= 0) return;
    if (!kept_texture_) glGenTextures(1, &kept_texture_);
    glBindTexture(GL_TEXTURE_2D, kept_texture_);
    // Storage is reallocated only when the size changes. Nearest filtering makes put_back return
    // the pixels unchanged.
    if (width != kept_width_ || height != kept_height_) {
        gui::TextureOptions exact;
        exact.magnification = exact.minification = gui::TextureFilter::Nearest;
        upload(kept_texture_, width, height, nullptr, exact);
        kept_width_ = width;
        kept_height_ = height;
    }
    // Copies from the read framebuffer into the texture's corner at 0, 0.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
}

// A quad over the rectangle with the kept texels, blending off. Drawn rather
// than blitted: it stays in the frame's own drawing, which a blit would make
// the software renderer finish first.
bool GlPainter::put_back(int x, int y, int width, int height, int framebuffer_width, int framebuffer_height) {
    // Only a rectangle of the kept size is put back; its position is not compared with where the
    // copy was taken.
    if (width <= 0 || height <= 0 || width != kept_width_ || height != kept_height_) return false;
    glViewport(0, 0, framebuffer_width, framebuffer_height);
    glDisable(GL_SCISSOR_TEST);
    // paint leaves blending on. It is turned off here so the kept pixels, alpha included, replace
    // the framebuffer's rather than mixing with them.
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glUseProgram(program_);
    // Framebuffer pixels, origin bottom left, to clip space.
    const float w = static_cast<float>(framebuffer_width), h = static_cast<float>(framebuffer_height);
    // Column-major, this gives x' = 2x/w - 1 and y' = 2y/h - 1. With w = 800, x = 0 maps to -1 and
    // x = 800 to 1.
    const float projection[16] = {2.0f / w, 0, 0, 0, 0, 2.0f / h, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
    glUniformMatrix4fv(projection_location_, 1, GL_FALSE, projection);
    glUniform1i(texture_location_, 0);
    const float x0 = static_cast<float>(x), y0 = static_cast<float>(y);
    const float x1 = static_cast<float>(x + width), y1 = static_cast<float>(y + height);
    const ImU32 white = IM_COL32(255, 255, 255, 255);
    // UV (0, 0) sits at the rectangle's bottom left, where texture row 0 came from, so the copy
    // needs no flip. Opaque white leaves the texel unchanged in the shader.
    const ImDrawVert quad[4] = {{ImVec2(x0, y0), ImVec2(0, 0), white},
                                {ImVec2(x1, y0), ImVec2(1, 0), white},
                                {ImVec2(x1, y1), ImVec2(1, 1), white},
                                {ImVec2(x0, y1), ImVec2(0, 1), white}};
    const ImDrawIdx corners[6] = {0, 1, 2, 0, 2, 3};
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, kept_texture_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    // These uploads replace the buffers' contents; paint refills them for each list, so nothing is
    // relied on between calls.
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof corners, corners, GL_STREAM_DRAW);
    // The index type follows the size ImDrawIdx has in the imgui build: 16 or 32 bits.
    glDrawElements(GL_TRIANGLES, 6, sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
    return true;
}

void GlPainter::sync_textures(gui::Context& context) {
    gui::FontAtlas& fonts = context.fonts();
    // Rebuilt when no font texture exists or the atlas generation differs from the one last
    // uploaded.
    if (!font_texture_ || font_generation_ != fonts.generation()) {
        if (!font_texture_) glGenTextures(1, &font_texture_);
        upload_coverage(font_texture_, fonts.texture_width(), fonts.texture_height(), fonts.texture_alpha());
        font_generation_ = fonts.generation();
    }
    gui::TextureStore& store = context.textures();
    // Freed keys are handled before uploads; a key the painter never uploaded is skipped.
    for (std::uint64_t key : store.take_freed()) {
        const auto it = textures_.find(key);
        if (it == textures_.end()) continue;
        glDeleteTextures(1, &it->second);
        textures_.erase(it);
    }
    for (auto& [key, texture] : store.take_uploads()) {
        GLuint name = 0;
        glGenTextures(1, &name);
        upload(name, static_cast<int>(texture->width), static_cast<int>(texture->height), texture->pending_rgba.data(),
               texture->options);
        // The pixels are dropped once they are on the GPU.
        texture->pending_rgba = {};
        textures_[key] = name;
    }
}

void GlPainter::paint(gui::Context& context, int framebuffer_width, int framebuffer_height) {
    sync_textures(context);

    glViewport(0, 0, framebuffer_width, framebuffer_height);
    // A partial frame paints over the last one, inside its region only.
    const std::optional<gui::Rect> damage = context.damage();
    // Only a full frame clears; after a partial frame, the old pixels outside the damage stay.
    if (!damage) {
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    const ImDrawData* data = context.draw_data();
    // Without draw data, or with a framebuffer of no area, nothing is drawn after the clear.
    if (!data || framebuffer_width <= 0 || framebuffer_height <= 0) return;
    const gui::Vec2 logical = context.screen_size();
    // A 1600 by 1200 framebuffer for a logical 800 by 600 gives sx = sy = 2.
    const float sx = static_cast<float>(framebuffer_width) / logical.x;
    const float sy = static_cast<float>(framebuffer_height) / logical.y;
    const gui::Rect everywhere{{0.0f, 0.0f}, logical};
    const gui::Rect allowed = damage ? *damage : everywhere;

    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Premultiplied over: result = src + dst × (1 - src alpha).
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_SCISSOR_TEST);
    glUseProgram(program_);
    // Logical points to clip space, y downwards.
    const float projection[16] = {2.0f / logical.x, 0, 0, 0, 0, -2.0f / logical.y, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};
    glUniformMatrix4fv(projection_location_, 1, GL_FALSE, projection);
    glUniform1i(texture_location_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);

    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        // One upload per list; each command then addresses it through its own offsets.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->VtxBuffer.Size * sizeof(ImDrawVert)),
                     list->VtxBuffer.Data, GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->IdxBuffer.Size * sizeof(ImDrawIdx)),
                     list->IdxBuffer.Data, GL_STREAM_DRAW);
        for (int c = 0; c < list->CmdBuffer.Size; ++c) {
            const ImDrawCmd& cmd = list->CmdBuffer[c];
            // User callbacks are not run here, and commands with no elements draw nothing.
            if (cmd.UserCallback || cmd.ElemCount == 0) continue;
            // The clip is cut to the damage in logical points first, then scaled to pixels.
            const gui::Rect clip =
                gui::Rect::from_corners(cmd.ClipRect.x, cmd.ClipRect.y, cmd.ClipRect.z, cmd.ClipRect.w)
                    .intersect(allowed);
            const float x0 = clip.min.x * sx, y0 = clip.min.y * sy;
            const float x1 = clip.max.x * sx, y1 = clip.max.y * sy;
            if (x1 <= x0 || y1 <= y0) continue;
            // glScissor counts y from the bottom. At height 1200 and sy = 2, a clip from y 100 to
            // 300 gives pixels 200 to 600, so the scissor starts at 600 with height 400.
            glScissor(static_cast<GLint>(x0), static_cast<GLint>(static_cast<float>(framebuffer_height) - y1),
                      static_cast<GLsizei>(x1 - x0), static_cast<GLsizei>(y1 - y0));
            const std::uint64_t key = gui::key_of(cmd.TextureId);
            GLuint texture = font_texture_;
            if (key != gui::FONT_TEXTURE_KEY) {
                const auto it = textures_.find(key);
                if (it == textures_.end()) continue;  // freed or never loaded: nothing to show
                texture = it->second;
            }
            glBindTexture(GL_TEXTURE_2D, texture);
            // IdxOffset counts indices, so it is turned into a byte offset. VtxOffset is added to
            // every index, letting 16-bit indices reach past 65535 vertices.
            glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount),
                                     sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                                     reinterpret_cast<const void*>(cmd.IdxOffset * sizeof(ImDrawIdx)),
                                     static_cast<GLint>(cmd.VtxOffset));
        }
    }
    glBindVertexArray(0);
    // Blending stays enabled; put_back turns it off for itself.
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace qb::gl
