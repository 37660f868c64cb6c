#pragma once
// The part of a window that does not care where its pixels go: the toolkit
// context, the painter, what the window shows and when it has to be drawn.
// The X11 window and the offscreen window both run their frames through it,
// so tests see exactly the frames a host shows.
//
// A window ticks with the host's timer, but most ticks change nothing: a
// frame whose picture would equal the last one is neither drawn nor shown.
// What decides it is what the picture is made from, never a drawing: the
// input since the last frame, the toolkit's own timing (a tooltip's delay,
// its windows settling), and what the client says of its picture. A client
// may name one region of its picture that changes on its own (a live
// display); while only that region changes, a partial frame repaints just
// the region over the picture the window keeps.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/framework/editor_input.h"
#include "platform/gl/error_watch.h"
#include "platform/gl/gl_painter.h"
#include "platform/gui/context.h"

namespace qb::window {

// What a client's picture is drawn from, as two counts it moves on whenever
// that changes: anything outside the live region, and the live region.
struct Picture {
    std::uint64_t version = 0;
    std::uint64_t live_version = 0;
    gui::Rect live_region;
};

// What a window shows: a build step before its first frame, then one step per
// frame. Releasing the client is the last thing a closing window does.
class WindowClient {
  public:
    virtual ~WindowClient() = default;
    virtual void build(gui::Context& context) = 0;
    // Once per tick, before anything is drawn: the client brings what it
    // keeps up to date with what it draws from, and says how its picture
    // stands. Empty when it cannot tell: every tick then draws a whole frame.
    virtual std::optional<Picture> watch(gui::Context&) { return std::nullopt; }
    virtual void frame(gui::Context& context) = 0;
    // Paints the live region alone with the painter of a partial frame,
    // exactly as a whole frame paints it; the painter draws only there.
    // A client with an underlay paints here only what lies over it.
    virtual void frame_live_region(gui::Context&, const gui::Painter&) {}
    // What a whole frame paints in the live region before the part that
    // changes, when that never changes while only the live region does (the
    // backgrounds under a live display). The window keeps a copy of it after
    // the first partial frame and puts that back before each later one, so a
    // partial frame paints only what lies over it. False: no underlay.
    virtual bool frame_live_underlay(gui::Context&, const gui::Painter&) { return false; }
    // The window's drawing has stopped for good, and with it every frame:
    // what the user held (a drag under way) is let go now, since no frame
    // will ever see its release.
    virtual void input_lost() {}
};

class FrameRunner {
  public:
    FrameRunner(std::unique_ptr<WindowClient> client, gui::Vec2 logical_size);
    ~FrameRunner();

    // With the window's GL context current.
    bool init_gl();
    void release_gl();

    void queue_input(const fw::InputEvent& event) { pending_.push_back(event); }
    // What the framebuffer holds is lost: the next tick draws a whole frame.
    void invalidate() { invalid_ = true; }
    // Whether a change of the live region alone may draw a partial frame;
    // otherwise it draws a whole one. A window whose framebuffer does not
    // keep its pixels from frame to frame turns them off.
    void allow_partial_frames(bool on) { partial_frames_ = on; }

    enum class Drawn : std::uint8_t { Nothing, Region, Whole };
    struct Output {
        fw::CursorIcon cursor = fw::CursorIcon::Default;
        std::vector<std::string> urls;
        Drawn drawn = Drawn::Nothing;
        // The part of the framebuffer that changed, in logical points.
        gui::Rect damage;
        // The drawing raised an OpenGL error: what the framebuffer holds is
        // not to be shown. The next frame draws whole.
        bool failed = false;
    };
    // The build step on the first call; then what this tick is to draw, from
    // the input queued since the last frame and the client's watch. Needs no
    // GL context, so a tick with nothing to draw never touches one. Nothing
    // ever again once the drawing has stopped (see gl::ErrorWatch).
    Drawn plan(double time);
    // With the GL context current unless the plan was to draw nothing: the
    // planned frame, painted into the current framebuffer, which otherwise
    // keeps what it holds.
    Output draw(int framebuffer_width, int framebuffer_height);
    // Both at once.
    Output run(double time, int framebuffer_width, int framebuffer_height) {
        plan(time);
        return draw(framebuffer_width, framebuffer_height);
    }

    gui::Context& gui() { return gui_; }
    gl::GlPainter* painter() { return painter_.get(); }
    // The OpenGL errors of the frames drawn with the painter.
    gl::ErrorWatch& gl_errors() { return gl_errors_; }
    bool stopped() const { return gl_errors_.stopped(); }

  private:
    Drawn decide(const std::optional<Picture>& picture, double time) const;
    // Once the drawing has stopped: tells the client, once.
    void after_stop();

    gui::Context gui_;
    std::unique_ptr<gl::GlPainter> painter_;
    gl::ErrorWatch gl_errors_;
    std::unique_ptr<WindowClient> client_;
    std::vector<fw::InputEvent> pending_;
    bool built_ = false;
    bool invalid_ = true;
    bool partial_frames_ = true;
    bool stop_told_ = false;
    // The picture as last drawn; empty before the first frame.
    std::optional<Picture> drawn_;
    // The framebuffer's copy of the live region's underlay is up to date.
    bool underlay_kept_ = false;
    // What plan decided, for draw.
    Drawn planned_ = Drawn::Nothing;
    std::optional<Picture> picture_;
    double time_ = 0.0;
};

}  // namespace qb::window
