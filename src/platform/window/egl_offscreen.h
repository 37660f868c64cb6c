#pragma once
// A window without a screen: an EGL context on Mesa's surfaceless platform
// drawing into a framebuffer object, with frames run on demand. It needs no
// X server, so tests and the snapshot tool can look at the editor anywhere.
#include <cstdint>
#include <memory>

#include "platform/framework/editor.h"
#include "platform/window/frame_runner.h"

namespace qb::window {

class OffscreenWindow final : public fw::OffscreenEditorWindow {
  public:
    // Empty, with one log line, when a library is missing or no OpenGL 3.2
    // core context can be made.
    static std::unique_ptr<OffscreenWindow> open(std::uint32_t width, std::uint32_t height,
                                                 std::unique_ptr<WindowClient> client);
    ~OffscreenWindow() override;

    void frame(std::span<const fw::InputEvent> input, double time) override;
    std::uint32_t width() const override { return width_; }
    std::uint32_t height() const override { return height_; }
    std::vector<std::uint8_t> read_rgba() override;
    fw::CursorIcon cursor() const override { return cursor_; }
    std::vector<std::string> take_url_requests() override;

    FrameRunner& runner() { return runner_; }
    // What the last frame call drew, and whether that drawing failed.
    FrameRunner::Drawn last_drawn() const { return last_drawn_; }
    bool last_failed() const { return last_failed_; }

  private:
    struct Impl;
    OffscreenWindow(std::unique_ptr<WindowClient> client, std::uint32_t width, std::uint32_t height,
                    std::unique_ptr<Impl>& impl);

    FrameRunner runner_;
    std::uint32_t width_;
    std::uint32_t height_;
    std::unique_ptr<Impl> impl_;
    fw::CursorIcon cursor_ = fw::CursorIcon::Default;
    std::vector<std::string> urls_;
    FrameRunner::Drawn last_drawn_ = FrameRunner::Drawn::Nothing;
    bool last_failed_ = false;
};

}  // namespace qb::window
