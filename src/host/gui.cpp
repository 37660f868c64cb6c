// The "clap.gui" extension and the services around it. On Linux the editor
// embeds as an X11 child window of the host's window; the window gets its
// frames from the host's timer and its X events from the host watching the
// display connection, both through the plug-in's timer and descriptor
// extensions. Every call here runs on the host's main thread.
#include "host/gui.h"

#include <chrono>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "base/convert.h"
#include "host/callbacks.h"
#include "host/clap_wrapper.h"
#include "host/editor_context.h"
#include "host/editor_event_loop.h"
#include "host/offscreen_editor.h"
#include "host/param_events.h"
#include "platform/framework/editor.h"

namespace qb {
namespace {

// The one window API this build offers; the macOS build would offer "cocoa".
constexpr const char* EDITOR_API = CLAP_WINDOW_API_X11;

bool is_editor_api(const char* api) { return api && std::string_view(api) == EDITOR_API; }

std::shared_ptr<fw::Editor> editor_of(ClapWrapper& w) {
    std::lock_guard<std::mutex> lock(w.editor_link.editor_lock);
    return w.editor_link.editor;
}

// The host's timer and descriptor services, looked up once, after init. Both
// are needed: without them a window would never draw or hear its events.
bool find_host_services(ClapWrapper& w) {
    EditorLink& link = w.editor_link;
    if (!link.services_looked_up) {
        link.services_looked_up = true;
        const clap_host_t* host = w.host_link.host;
        if (host && host->get_extension) {
            const auto* timers =
                static_cast<const clap_host_timer_support_t*>(host->get_extension(host, CLAP_EXT_TIMER_SUPPORT));
            const auto* fds =
                static_cast<const clap_host_posix_fd_support_t*>(host->get_extension(host, CLAP_EXT_POSIX_FD_SUPPORT));
            if (timers && timers->register_timer && timers->unregister_timer) link.host_timer_support = timers;
            if (fds && fds->register_fd && fds->unregister_fd) link.host_posix_fd_support = fds;
        }
    }
    return link.host_timer_support && link.host_posix_fd_support;
}

std::optional<fw::ParentHandle> parent_handle(const clap_window_t& window) {
    if (!window.api) return std::nullopt;
    const std::string_view api(window.api);
    if (api == CLAP_WINDOW_API_X11) return fw::ParentHandle{fw::ParentKind::X11Window, window.x11 & 0xFFFFFFFFu};
    if (api == CLAP_WINDOW_API_COCOA)
        return fw::ParentHandle{fw::ParentKind::MacView, reinterpret_cast<std::uintptr_t>(window.cocoa)};
    if (api == CLAP_WINDOW_API_WIN32)
        return fw::ParentHandle{fw::ParentKind::Win32Window, reinterpret_cast<std::uintptr_t>(window.win32)};
    return std::nullopt;
}

// Only an editor that can open here: a host told yes creates it and embeds
// it, and must not find out then that a system library is missing.
bool editor_can_open(ClapWrapper& w) {
    const std::shared_ptr<fw::Editor> editor = editor_of(w);
    return editor && editor->can_open(fw::ParentKind::X11Window);
}

bool CLAP_ABI gui_is_api_supported(const clap_plugin_t* plugin, const char* api, bool is_floating) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w || !is_editor_api(api) || is_floating) return false;
    return guarded(false, [&] { return editor_can_open(*w); });
}

bool CLAP_ABI gui_get_preferred_api(const clap_plugin_t* plugin, const char** api, bool* is_floating) noexcept {
    if (!ClapWrapper::from(plugin) || !api || !is_floating) return false;
    *api = EDITOR_API;
    *is_floating = false;
    return true;
}

// The window opens in set_parent; what its first opening would wait for
// starts here, in the background. A host without timer and descriptor
// services (or a build without the editor, or a system without its
// libraries) gets false.
bool CLAP_ABI gui_create(const clap_plugin_t* plugin, const char* api, bool is_floating) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w || !is_editor_api(api) || is_floating) return false;
    return guarded(false, [&] {
        const std::shared_ptr<fw::Editor> editor = editor_of(*w);
        if (!editor_can_open(*w) || !find_host_services(*w)) return false;
        {
            std::lock_guard<std::mutex> lock(w->editor_link.editor_window_lock);
            if (w->editor_link.editor_window != nullptr || w->editor_link.opening) return false;
        }
        editor->prepare_to_open();
        return true;
    });
}

// The handle leaves the link under the lock and is released after it:
// closing runs host callbacks (the timer and descriptor go, open gestures
// end), and none of them may run under our lock.
void close_embedded_window(ClapWrapper& w) {
    std::shared_ptr<fw::EditorWindow> window;
    std::shared_ptr<fw::EditorContext> context;
    {
        std::lock_guard<std::mutex> lock(w.editor_link.editor_window_lock);
        window = std::move(w.editor_link.editor_window);
        context = std::exchange(w.editor_link.editor_context, {}).lock();
    }
    if (context) context->end_open_gestures();
    context.reset();
    window.reset();
}

void close_offscreen_window(ClapWrapper& w) {
    std::shared_ptr<fw::OffscreenEditorWindow> win = std::move(w.editor_link.offscreen_window);
    win.reset();
    apply_queued_gestures(w);
}

// What the editor queued is applied before the window goes: a host that does
// not flush would otherwise never see the last change of a closing editor.
void CLAP_ABI gui_destroy(const clap_plugin_t* plugin) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w) return;
    guarded_void([&] { close_embedded_window(*w); });
    apply_queued_gestures(*w);
}

bool CLAP_ABI gui_set_scale(const clap_plugin_t*, double) noexcept { return false; }

bool CLAP_ABI gui_get_size(const clap_plugin_t* plugin, std::uint32_t* width, std::uint32_t* height) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w || !width || !height) return false;
    return guarded(false, [&] {
        std::tie(*width, *height) = editor_size(*w);
        return true;
    });
}

bool CLAP_ABI gui_can_resize(const clap_plugin_t*) noexcept { return false; }

bool CLAP_ABI gui_get_resize_hints(const clap_plugin_t*, clap_gui_resize_hints_t*) noexcept { return false; }

bool CLAP_ABI gui_adjust_size(const clap_plugin_t*, std::uint32_t*, std::uint32_t*) noexcept { return false; }

bool CLAP_ABI gui_set_size(const clap_plugin_t* plugin, std::uint32_t width, std::uint32_t height) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w) return false;
    return guarded(false, [&] { return editor_size(*w) == std::pair{width, height}; });
}

// Opens the window inside the host's. The window is made outside the window
// lock (registering the timer and the descriptor calls the host), while
// `opening` keeps a second set_parent or create out. No frame runs here: the
// first comes with the host's timer.
bool CLAP_ABI gui_set_parent(const clap_plugin_t* plugin, const clap_window_t* window) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w || !window) return false;
    return guarded(false, [&] {
        EditorLink& link = w->editor_link;
        {
            std::lock_guard<std::mutex> lock(link.editor_window_lock);
            if (link.editor_window || link.opening) return false;
            link.opening = true;
        }
        struct Done {
            EditorLink& link;
            ~Done() {
                std::lock_guard<std::mutex> lock(link.editor_window_lock);
                link.opening = false;
            }
        } done{link};

        const std::optional<fw::ParentHandle> parent = parent_handle(*window);
        const std::shared_ptr<fw::Editor> editor = editor_of(*w);
        if (!parent || !editor || !editor->can_open(parent->kind)) return false;
        if (!find_host_services(*w) || !w->host_reference) return false;
        auto loop =
            std::make_shared<ClapEventLoop>(w->host_link.host, link.host_timer_support, link.host_posix_fd_support);
        auto context = std::make_shared<HostEditorContext>(w->host_reference);
        std::shared_ptr<fw::EditorWindow> opened = editor->open(*parent, context, std::move(loop));
        if (!opened) return false;
        std::lock_guard<std::mutex> lock(link.editor_window_lock);
        link.editor_window = std::move(opened);
        link.editor_context = context;
        return true;
    });
}

bool CLAP_ABI gui_set_transient(const clap_plugin_t*, const clap_window_t*) noexcept { return false; }

void CLAP_ABI gui_suggest_title(const clap_plugin_t*, const char*) noexcept {}

// A frame runs on a copy of the window's handle taken under the lock, so the
// host may be called from the frame (gestures ask it to flush) without our
// lock held, and a destroy during the frame closes the window only after it.
std::shared_ptr<fw::EditorWindow> open_window(ClapWrapper& w) {
    std::lock_guard<std::mutex> lock(w.editor_link.editor_window_lock);
    return w.editor_link.editor_window;
}

// The embedded window shows from set_parent on. Hidden, it is unmapped and
// gives the host's timer back, so it draws nothing until shown again. The
// window's copy is used outside the lock: showing registers the timer, and
// the host may call back into the plug-in from there.
bool set_editor_visible(const clap_plugin_t* plugin, bool visible) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w) return false;
    return guarded(false, [&] {
        const std::shared_ptr<fw::EditorWindow> window = open_window(*w);
        if (!window) return false;
        const bool done = window->set_visible(visible);
        // A hidden window hears no release: a drag under way ends here, or
        // the host would keep the parameter touched until the next show. And
        // a hidden window gives its timer back, so what the editor queued is
        // applied now, as when it closes, for a host that does not flush.
        if (!visible) {
            std::shared_ptr<fw::EditorContext> context;
            {
                std::lock_guard<std::mutex> lock(w->editor_link.editor_window_lock);
                context = w->editor_link.editor_context.lock();
            }
            if (context) context->end_open_gestures();
            apply_queued_gestures(*w);
        }
        return done;
    });
}

bool CLAP_ABI gui_show(const clap_plugin_t* plugin) noexcept { return set_editor_visible(plugin, true); }

bool CLAP_ABI gui_hide(const clap_plugin_t* plugin) noexcept { return set_editor_visible(plugin, false); }

constexpr clap_plugin_gui_t GUI_TABLE = {
    gui_is_api_supported, gui_get_preferred_api, gui_create,           gui_destroy,     gui_set_scale,
    gui_get_size,         gui_can_resize,        gui_get_resize_hints, gui_adjust_size, gui_set_size,
    gui_set_parent,       gui_set_transient,     gui_suggest_title,    gui_show,        gui_hide,
};

void CLAP_ABI on_timer(const clap_plugin_t* plugin, clap_id timer_id) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w) return;
    guarded_void([&] {
        // Before the frame, so the frame shows what a stalled flush held back.
        apply_unflushed_gestures(*w, std::chrono::steady_clock::now());
        if (const auto window = open_window(*w)) window->on_timer(timer_id);
    });
}

void CLAP_ABI on_fd(const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w) return;
    guarded_void([&] {
        if (const auto window = open_window(*w)) window->on_fd(fd);
    });
}

constexpr clap_plugin_timer_support_t TIMER_TABLE{on_timer};
constexpr clap_plugin_posix_fd_support_t FD_TABLE{on_fd};

// ---- the window without a screen ------------------------------------------

bool CLAP_ABI offscreen_open(const clap_plugin_t* plugin, std::uint32_t* width, std::uint32_t* height) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w || !width || !height) return false;
    return guarded(false, [&] {
        const std::shared_ptr<fw::Editor> editor = editor_of(*w);
        if (!editor || w->editor_link.offscreen_window || !w->host_reference) return false;
        std::shared_ptr<fw::OffscreenEditorWindow> win =
            editor->open_offscreen(std::make_shared<HostEditorContext>(w->host_reference));
        if (!win) return false;
        *width = win->width();
        *height = win->height();
        w->editor_link.offscreen_window = std::move(win);
        return true;
    });
}

bool CLAP_ABI offscreen_frame(const clap_plugin_t* plugin, const qb_offscreen_event_t* events, std::uint32_t count,
                              double time) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w || (count > 0 && !events)) return false;
    return guarded(false, [&] {
        const auto win = w->editor_link.offscreen_window;
        if (!win) return false;
        apply_unflushed_gestures(*w, std::chrono::steady_clock::now());
        std::vector<fw::InputEvent> input;
        for (std::uint32_t i = 0; i < count; ++i) {
            const qb_offscreen_event_t& e = events[i];
            const auto button = e.button == 1   ? fw::PointerButton::Secondary
                                : e.button == 2 ? fw::PointerButton::Middle
                                                : fw::PointerButton::Primary;
            switch (e.kind) {
                case QB_OFFSCREEN_POINTER_MOVED: input.push_back(fw::InputEvent::moved(e.x, e.y)); break;
                case QB_OFFSCREEN_POINTER_LEFT: input.push_back(fw::InputEvent::left()); break;
                case QB_OFFSCREEN_BUTTON:
                    input.push_back(e.pressed ? fw::InputEvent::press(e.x, e.y, button)
                                              : fw::InputEvent::release(e.x, e.y, button));
                    break;
                case QB_OFFSCREEN_WHEEL: input.push_back(fw::InputEvent::wheel(e.x, e.y)); break;
                case QB_OFFSCREEN_KEY: {
                    if (e.button > 3) return false;
                    const auto key = static_cast<fw::Key>(e.button);
                    const fw::Modifiers mods{(e.modifiers & QB_OFFSCREEN_SHIFT) != 0,
                                             (e.modifiers & QB_OFFSCREEN_CTRL) != 0,
                                             (e.modifiers & QB_OFFSCREEN_ALT) != 0};
                    input.push_back(e.pressed ? fw::InputEvent::key_press(key, mods)
                                              : fw::InputEvent::key_release(key, mods));
                    break;
                }
                case QB_OFFSCREEN_FOCUS_LOST: input.push_back(fw::InputEvent::focus_lost()); break;
                default: return false;
            }
        }
        win->frame(input, time);
        return true;
    });
}

bool CLAP_ABI offscreen_read_rgba(const clap_plugin_t* plugin, std::uint8_t* rgba, std::uint32_t size) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w || !rgba) return false;
    return guarded(false, [&] {
        const auto win = w->editor_link.offscreen_window;
        if (!win || std::uint64_t{size} != std::uint64_t{win->width()} * win->height() * 4) return false;
        const std::vector<std::uint8_t> pixels = win->read_rgba();
        std::copy(pixels.begin(), pixels.end(), rgba);
        return true;
    });
}

void CLAP_ABI offscreen_close(const clap_plugin_t* plugin) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w) return;
    guarded_void([&] { close_offscreen_window(*w); });
}

constexpr qb_plugin_offscreen_editor_t OFFSCREEN_TABLE{offscreen_open, offscreen_frame, offscreen_read_rgba,
                                                       offscreen_close};

}  // namespace

std::pair<std::uint32_t, std::uint32_t> editor_size(ClapWrapper& w) {
    std::uint32_t width = 0, height = 0;
    {
        std::lock_guard<std::mutex> lock(w.editor_link.editor_lock);
        if (w.editor_link.editor) {
            std::tie(width, height) = w.editor_link.editor->size();
        } else {
            width = w.params->editor_state->width();
            height = w.params->editor_state->height();
        }
    }
    const float scale = w.editor_link.editor_scale;
    return {round_half_away_u32(static_cast<double>(static_cast<float>(width) * scale)),
            round_half_away_u32(static_cast<double>(static_cast<float>(height) * scale))};
}

void close_editor_windows(ClapWrapper& w) noexcept {
    guarded_void([&] { close_embedded_window(w); });
    guarded_void([&] { close_offscreen_window(w); });
}

bool request_editor_resize(ClapWrapper& w) {
    const clap_host_gui_t* gui = w.host_link.host_gui;
    if (!gui || !gui->request_resize || !editor_of(w)) return false;
    const auto [width, height] = editor_size(w);
    return gui->request_resize(w.host_link.host, width, height);
}

const clap_plugin_gui_t* gui_table() noexcept { return &GUI_TABLE; }
const clap_plugin_timer_support_t* timer_support_table() noexcept { return &TIMER_TABLE; }
const clap_plugin_posix_fd_support_t* posix_fd_support_table() noexcept { return &FD_TABLE; }
const qb_plugin_offscreen_editor_t* offscreen_editor_table() noexcept { return &OFFSCREEN_TABLE; }

}  // namespace qb
