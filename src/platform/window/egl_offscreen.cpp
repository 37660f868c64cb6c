#include "platform/window/egl_offscreen.h"

// The OpenGL names first: they redirect libepoxy's EGL declarations too.
#include "platform/gl/opengl.h"

#pragma GCC diagnostic push  // see platform/gl/opengl.h
#pragma GCC diagnostic ignored "-Wparentheses"
#include <epoxy/egl.h>
#pragma GCC diagnostic pop

#include <cstring>
#include <string>

#include "platform/framework/logger.h"

namespace qb::window {
namespace {

EGLDisplay surfaceless_display() {
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (client && std::strstr(client, "EGL_MESA_platform_surfaceless"))
        return eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

// Makes our context current for a scope and puts back what was current.
class EglCurrent {
  public:
    EglCurrent(EGLDisplay display, EGLContext context)
        : outer_display_(eglGetCurrentDisplay()),
          outer_draw_(eglGetCurrentSurface(EGL_DRAW)),
          outer_read_(eglGetCurrentSurface(EGL_READ)),
          outer_context_(eglGetCurrentContext()),
          display_(display) {
        eglBindAPI(EGL_OPENGL_API);
        ok_ = eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_TRUE;
    }
    ~EglCurrent() {
        if (outer_context_ != EGL_NO_CONTEXT) {
            eglMakeCurrent(outer_display_, outer_draw_, outer_read_, outer_context_);
        } else {
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
    }
    EglCurrent(const EglCurrent&) = delete;
    EglCurrent& operator=(const EglCurrent&) = delete;
    bool ok() const { return ok_; }

  private:
    EGLDisplay outer_display_;
    EGLSurface outer_draw_;
    EGLSurface outer_read_;
    EGLContext outer_context_;
    EGLDisplay display_;
    bool ok_ = false;
};

}  // namespace

struct OffscreenWindow::Impl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint framebuffer = 0;
    GLuint colour = 0;
    GLuint depth_stencil = 0;
};

OffscreenWindow::OffscreenWindow(std::unique_ptr<WindowClient> client, std::uint32_t width, std::uint32_t height,
                                 std::unique_ptr<Impl>& impl)
    : runner_(std::move(client), gui::Vec2{static_cast<float>(width), static_cast<float>(height)}),
      width_(width),
      height_(height),
      // Taken only once the runner stands: until then the opening frees it.
      impl_(std::move(impl)) {}

std::unique_ptr<OffscreenWindow> OffscreenWindow::open(std::uint32_t width, std::uint32_t height,
                                                       std::unique_ptr<WindowClient> client) {
    auto fail = [](const char* why) {
        fw::log(fw::LogLevel::Warn, std::string("editor: cannot open an offscreen window: ") + why);
        return std::unique_ptr<OffscreenWindow>();
    };
    // The context is made before the window object, whose toolkit context
    // takes the fonts another thread may be rasterising meanwhile, or makes
    // them itself: the renderer's start (loading the driver) gives that
    // thread its time. Until the object takes it over, a way out destroys it.
    struct Pending {
        std::unique_ptr<Impl> impl = std::make_unique<Impl>();
        ~Pending() {
            if (impl && impl->context != EGL_NO_CONTEXT) eglDestroyContext(impl->display, impl->context);
        }
    } pending;
    // A missing library has had its line.
    if (!gl::load_opengl(gl::ContextApi::Egl)) return nullptr;
    Impl& d = *pending.impl;
    d.display = surfaceless_display();
    // Initialising a display twice is harmless; it is never terminated, since
    // other windows of the process may share it.
    if (d.display == EGL_NO_DISPLAY || !eglInitialize(d.display, nullptr, nullptr)) return fail("no EGL display");
    if (!eglBindAPI(EGL_OPENGL_API)) return fail("EGL has no desktop OpenGL");
    // The surfaceless platform has no window configurations, which are what
    // a configuration is looked for by default.
    // clang-format off
    const EGLint config_attrs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                   EGL_RED_SIZE,     8,               EGL_GREEN_SIZE,      8,
                                   EGL_BLUE_SIZE,    8,               EGL_ALPHA_SIZE,      8,
                                   EGL_NONE};
    // clang-format on
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(d.display, config_attrs, &config, 1, &count) || count == 0)
        return fail("no EGL configuration for OpenGL");
    // clang-format off
    const EGLint context_attrs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 2,
                                    EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    // clang-format on
    d.context = eglCreateContext(d.display, config, EGL_NO_CONTEXT, context_attrs);
    if (d.context == EGL_NO_CONTEXT) return fail("no OpenGL 3.2 core context");
    std::unique_ptr<OffscreenWindow> win(new OffscreenWindow(std::move(client), width, height, pending.impl));

    EglCurrent current(d.display, d.context);
    if (!current.ok()) return fail("the context cannot be made current");
    glGenFramebuffers(1, &d.framebuffer);
    glGenRenderbuffers(1, &d.colour);
    glGenRenderbuffers(1, &d.depth_stencil);
    glBindRenderbuffer(GL_RENDERBUFFER, d.colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    glBindRenderbuffer(GL_RENDERBUFFER, d.depth_stencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(width),
                          static_cast<GLsizei>(height));
    glBindFramebuffer(GL_FRAMEBUFFER, d.framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, d.colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, d.depth_stencil);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return fail("no framebuffer");
    if (!win->runner_.init_gl()) return fail("the GL painter cannot be built");
    return win;
}

OffscreenWindow::~OffscreenWindow() {
    Impl& d = *impl_;
    if (d.context == EGL_NO_CONTEXT) return;
    {
        EglCurrent current(d.display, d.context);
        if (current.ok()) {
            runner_.release_gl();
            glDeleteFramebuffers(1, &d.framebuffer);
            glDeleteRenderbuffers(1, &d.colour);
            glDeleteRenderbuffers(1, &d.depth_stencil);
        }
    }
    eglDestroyContext(d.display, d.context);
}

void OffscreenWindow::frame(std::span<const fw::InputEvent> input, double time) {
    Impl& d = *impl_;
    for (const fw::InputEvent& e : input) runner_.queue_input(e);
    FrameRunner::Output out;
    if (runner_.plan(time) == FrameRunner::Drawn::Nothing) {
        // The framebuffer keeps the last frame.
        out = runner_.draw(static_cast<int>(width_), static_cast<int>(height_));
    } else {
        EglCurrent current(d.display, d.context);
        if (!current.ok()) return;
        glBindFramebuffer(GL_FRAMEBUFFER, d.framebuffer);
        out = runner_.draw(static_cast<int>(width_), static_cast<int>(height_));
        // A frame is complete when this returns, as a shown one would be.
        glFinish();
    }
    last_drawn_ = out.drawn;
    last_failed_ = out.failed;
    cursor_ = out.cursor;
    for (std::string& url : out.urls) urls_.push_back(std::move(url));
}

std::vector<std::uint8_t> OffscreenWindow::read_rgba() {
    Impl& d = *impl_;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width_) * height_ * 4);
    EglCurrent current(d.display, d.context);
    if (!current.ok()) return pixels;
    glBindFramebuffer(GL_FRAMEBUFFER, d.framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_), GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    // GL rows run bottom to top.
    const std::size_t row = static_cast<std::size_t>(width_) * 4;
    std::vector<std::uint8_t> tmp(row);
    for (std::size_t y = 0; y < height_ / 2; ++y) {
        std::uint8_t* a = pixels.data() + y * row;
        std::uint8_t* b = pixels.data() + (height_ - 1 - y) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    return pixels;
}

std::vector<std::string> OffscreenWindow::take_url_requests() {
    std::vector<std::string> out;
    out.swap(urls_);
    return out;
}

}  // namespace qb::window
