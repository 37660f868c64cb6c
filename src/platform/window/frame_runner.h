#pragma once
// The part of a window that does not care where its pixels go: the toolkit
// context, the painter and what the window shows. The X11 window and the
// offscreen window both run their frames through it, so tests see exactly
// the frames a host shows.
#include <memory>
#include <string>
#include <vector>

#include "platform/framework/editor_input.h"
#include "platform/gl/gl_painter.h"
#include "platform/gui/context.h"

namespace qb::window {

// What a window shows: a build step before its first frame, then one step per
// frame. Releasing the client is the last thing a closing window does.
class WindowClient {
  public:
    virtual ~WindowClient() = default;
    virtual void build(gui::Context& context) = 0;
    virtual void frame(gui::Context& context) = 0;
};

class FrameRunner {
  public:
    FrameRunner(std::unique_ptr<WindowClient> client, gui::Vec2 logical_size);
    ~FrameRunner();

    // With the window's GL context current.
    bool init_gl();
    void release_gl();

    void queue_input(const fw::InputEvent& event) { pending_.push_back(event); }

    struct Output {
        fw::CursorIcon cursor = fw::CursorIcon::Default;
        std::vector<std::string> urls;
    };
    // With the GL context current: the build step on the first call, then the
    // frame with the input queued since the last one, painted into the
    // current framebuffer.
    Output run(double time, int framebuffer_width, int framebuffer_height);

    gui::Context& gui() { return gui_; }
    gl::GlPainter* painter() { return painter_.get(); }

  private:
    gui::Context gui_;
    std::unique_ptr<gl::GlPainter> painter_;
    std::unique_ptr<WindowClient> client_;
    std::vector<fw::InputEvent> pending_;
    bool built_ = false;
};

}  // namespace qb::window
