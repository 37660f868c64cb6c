#pragma once
// The editor object a plug-in instance owns, as the host glue sees it: its
// size, and windows opened as children of the host's window. A window gets
// its frames and its events only from the host's timer and file-descriptor
// services, on the host's main thread; releasing a window's handle closes it.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/framework/editor_context.h"
#include "platform/framework/editor_input.h"

namespace qb::fw {

enum class ParentKind : std::uint8_t { MacView, X11Window, Win32Window };

struct ParentHandle {
    ParentKind kind = ParentKind::X11Window;
    std::uint64_t value = 0;
};

// The host's timer and file-descriptor services for the windows it embeds.
class HostEventLoop {
  public:
    virtual ~HostEventLoop() = default;
    virtual std::optional<std::uint32_t> register_timer(std::uint32_t period_ms) = 0;
    virtual void unregister_timer(std::uint32_t timer_id) = 0;
    // Watches a descriptor for reading.
    virtual bool register_fd(int fd) = 0;
    virtual void unregister_fd(int fd) = 0;
};

class EditorWindow {
  public:
    virtual ~EditorWindow() = default;
    // The host's timer fired or the descriptor became readable.
    virtual void on_timer(std::uint32_t timer_id) = 0;
    virtual void on_fd(int fd) = 0;
    // Shows or hides the window. A hidden window draws nothing: it gives the
    // host's timer back, and takes one again when shown. False when the
    // window is gone or the host will not run the timer.
    virtual bool set_visible(bool visible) = 0;
};

// A window without a screen: frames run on demand with the given input and
// are read back as pixels. Tests and the snapshot tool look at the editor
// through it.
class OffscreenEditorWindow {
  public:
    virtual ~OffscreenEditorWindow() = default;
    // time: seconds on any steady scale, growing from frame to frame.
    virtual void frame(std::span<const InputEvent> input, double time) = 0;
    virtual std::uint32_t width() const = 0;
    virtual std::uint32_t height() const = 0;
    // The last frame's pixels, RGBA, top row first.
    virtual std::vector<std::uint8_t> read_rgba() = 0;
    virtual CursorIcon cursor() const = 0;
    virtual std::vector<std::string> take_url_requests() = 0;
};

class Editor {
  public:
    virtual ~Editor() = default;

    // Logical pixels.
    virtual std::pair<std::uint32_t, std::uint32_t> size() const = 0;
    virtual std::optional<float> scale() const = 0;
    // Whether windows of that kind can open in this process: the platform's,
    // with the system libraries they need loaded (trying costs the first call).
    virtual bool can_open(ParentKind kind) const = 0;
    // The host means to show the editor soon: work that would delay the first
    // opening may start now, in the background. Never needed for an opening.
    virtual void prepare_to_open() {}
    // Empty when the window cannot be opened (the reason is logged); the
    // editor stays able to open one later.
    virtual std::unique_ptr<EditorWindow> open(const ParentHandle& parent, std::shared_ptr<EditorContext> context,
                                               std::shared_ptr<HostEventLoop> loop) = 0;
    virtual std::unique_ptr<OffscreenEditorWindow> open_offscreen(std::shared_ptr<EditorContext> context) = 0;

    // Value changes announced by the host glue while a window is open.
    virtual void param_value_changed(std::string_view id, float normalized) = 0;
    virtual void param_modulation_changed(std::string_view id, float offset) = 0;
    virtual void param_values_changed() = 0;
};

}  // namespace qb::fw
