#pragma once
// The editor window inside a host's X11 window: a child window with its own
// display connection and a GLX 3.2 core context. Frames come from the host's
// timer and X events from the host watching the connection's descriptor;
// the window never draws outside those calls.
//
// The keyboard: a click in the window takes the X input focus, and only
// while the window holds it does it ask for key events. Keys typed while the
// host has the focus therefore stay the host's, even with the pointer over
// the editor. Escape hands the focus back to the host's window.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "platform/framework/editor.h"
#include "platform/window/frame_runner.h"

namespace qb::window {

inline constexpr std::uint32_t FRAME_PERIOD_MS = 15;
// Points of scroll per wheel notch.
inline constexpr float WHEEL_NOTCH_POINTS = 40.0f;

class X11Window final : public fw::EditorWindow {
  public:
    // Whether windows can open in this process at all: the X11 and OpenGL
    // libraries load (see gl::load_opengl). The first missing one is logged,
    // once per process; any thread.
    static bool libraries_loaded() noexcept;
    // Empty, with one log line, when anything on the way fails: a library
    // missing, no display, no GLX 3.2 core, a parent that is gone, or a host
    // that will not run the timer or watch the descriptor. Nothing is left
    // behind then.
    static std::unique_ptr<X11Window> open(std::uint64_t parent, std::uint32_t width, std::uint32_t height,
                                           std::unique_ptr<WindowClient> client,
                                           std::shared_ptr<fw::HostEventLoop> loop);
    ~X11Window() override;

    void on_timer(std::uint32_t timer_id) override;
    void on_fd(int fd) override;
    bool set_visible(bool visible) override;

    unsigned long xid() const { return window_; }
    // Shows every frame by swapping whole buffers, as on a display without
    // the copy of a part of the back buffer; for tests of that path.
    void present_by_swapping();

  private:
    struct Impl;
    X11Window(std::unique_ptr<WindowClient> client, std::uint32_t width, std::uint32_t height,
              std::shared_ptr<fw::HostEventLoop> loop, std::unique_ptr<Impl>& impl, unsigned long window,
              unsigned long parent);
    void pump_events();
    // With the GL context current, after a tick's frame: shows what changed.
    void present(const FrameRunner::Output& out);
    void close();
    void set_keyboard(bool focused);

    FrameRunner runner_;
    std::uint32_t width_;
    std::uint32_t height_;
    std::shared_ptr<fw::HostEventLoop> loop_;
    std::unique_ptr<Impl> impl_;
    unsigned long window_ = 0;
    unsigned long parent_ = 0;
    std::optional<std::uint32_t> timer_;
    bool fd_registered_ = false;
    bool alive_ = true;
    bool visible_ = true;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace qb::window
