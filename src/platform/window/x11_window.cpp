#include "platform/window/x11_window.h"

// Xlib's names, then OpenGL's, then libepoxy's GLX declarations, which
// include Xlib's and are redirected by both.
#include "platform/window/xlib.h"

#include "platform/gl/opengl.h"

#pragma GCC diagnostic push  // see platform/gl/opengl.h
#pragma GCC diagnostic ignored "-Wparentheses"
#include <epoxy/glx.h>
#pragma GCC diagnostic pop

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "platform/framework/logger.h"
#include "platform/window/url_opener.h"
#include "platform/window/x11_errors.h"

namespace qb::window {
namespace {

// What the window shows until its first frame is drawn: the panel's colour,
// so opening never flashes black or white.
constexpr unsigned char BACKGROUND[3] = {11, 10, 16};

bool has_extension(const char* list, std::string_view name) {
    if (!list) return false;
    std::string_view rest(list);
    while (!rest.empty()) {
        const std::size_t end = rest.find(' ');
        if (rest.substr(0, end) == name) return true;
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return false;
}

unsigned long channel(unsigned long mask, unsigned char value) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const unsigned long top = mask >> shift;
    return ((value * top + 127) / 255) << shift;
}

unsigned long background_pixel(const XVisualInfo& vi) {
    unsigned long p = channel(vi.red_mask, BACKGROUND[0]) | channel(vi.green_mask, BACKGROUND[1]) |
                      channel(vi.blue_mask, BACKGROUND[2]);
    if (vi.depth == 32) p |= 0xFFFFFFFFul & ~(vi.red_mask | vi.green_mask | vi.blue_mask);
    return p;
}

// Makes a context current for a scope and puts back whatever the host had
// current on this thread.
class GlxCurrent {
  public:
    GlxCurrent(Display* display, GLXDrawable drawable, GLXContext context)
        : display_(display),
          outer_display_(glXGetCurrentDisplay()),
          outer_draw_(glXGetCurrentDrawable()),
          outer_read_(glXGetCurrentReadDrawable()),
          outer_context_(glXGetCurrentContext()) {
        ok_ = glXMakeContextCurrent(display, drawable, drawable, context);
    }
    ~GlxCurrent() {
        if (outer_context_ && outer_display_) {
            glXMakeContextCurrent(outer_display_, outer_draw_, outer_read_, outer_context_);
        } else {
            glXMakeContextCurrent(display_, None, None, nullptr);
        }
    }
    GlxCurrent(const GlxCurrent&) = delete;
    GlxCurrent& operator=(const GlxCurrent&) = delete;
    bool ok() const { return ok_; }

  private:
    Display* display_;
    Display* outer_display_;
    GLXDrawable outer_draw_;
    GLXDrawable outer_read_;
    GLXContext outer_context_;
    bool ok_ = false;
};

// What the window always listens to; key events are added only while it has
// the focus.
constexpr long BASE_EVENTS = ExposureMask | PointerMotionMask | ButtonPressMask | ButtonReleaseMask | EnterWindowMask |
                             LeaveWindowMask | StructureNotifyMask | FocusChangeMask;
constexpr long KEY_EVENTS = KeyPressMask | KeyReleaseMask;

std::optional<fw::Key> key_of(XKeyEvent& e) {
    switch (XLookupKeysym(&e, 0)) {
        case XK_Tab:
        case XK_ISO_Left_Tab: return fw::Key::Tab;
        case XK_space: return fw::Key::Space;
        case XK_Return:
        case XK_KP_Enter: return fw::Key::Enter;
        case XK_Escape: return fw::Key::Escape;
        default: return std::nullopt;
    }
}

fw::Modifiers modifiers_of(unsigned state) {
    return fw::Modifiers{(state & ShiftMask) != 0, (state & ControlMask) != 0, (state & Mod1Mask) != 0};
}

// Focus events that only say where the pointer is, while the focus itself
// stays with another window, or that concern windows inside this one (it
// has none).
bool about_this_window(int detail) {
    return detail != NotifyPointer && detail != NotifyVirtual && detail != NotifyNonlinearVirtual;
}

// X's buttons 1 to 3: left, middle, right.
fw::PointerButton button_of(unsigned b) {
    return b == 1 ? fw::PointerButton::Primary : b == 3 ? fw::PointerButton::Secondary : fw::PointerButton::Middle;
}

unsigned cursor_glyph(fw::CursorIcon shape) {
    switch (shape) {
        case fw::CursorIcon::Grab: return XC_fleur;
        case fw::CursorIcon::PointingHand: return XC_hand2;
        case fw::CursorIcon::ResizeHorizontal: return XC_sb_h_double_arrow;
        case fw::CursorIcon::ResizeVertical: return XC_sb_v_double_arrow;
        case fw::CursorIcon::Default: break;
    }
    return XC_left_ptr;
}

}  // namespace

struct X11Window::Impl {
    Display* display = nullptr;
    Colormap colormap = 0;
    GLXContext context = nullptr;
    int fd = -1;
    std::map<fw::CursorIcon, Cursor> cursors;
    fw::CursorIcon cursor = fw::CursorIcon::Default;
    // Pointer buttons held, so leaving the window during a drag keeps it.
    unsigned buttons_down = 0;
    // Whether the window holds the X input focus, and the keys held down:
    // a press of a key already down is the keyboard repeating it.
    bool focused = false;
    std::set<unsigned> keys_down;
    bool error_logged = false;
    // Frames are shown by copying the changed part of the back buffer to the
    // front; the back buffer, never swapped, keeps the whole picture.
    // Without the extension every change draws a whole frame and swaps.
    bool copy_sub_buffer = false;
    // A frame has been drawn into the back buffer.
    bool drawn = false;
    // The server lost what the window showed.
    bool exposed = false;
    // The server's time of the last button event, in its wrapping 32-bit
    // milliseconds, and that time counted on in seconds from the first one.
    std::optional<std::uint32_t> last_server_ms;
    double server_seconds = 0.0;

    // When the server says a button event happened, in seconds.
    double event_seconds(Time server_ms);

    // Frees the context, the window (none when it is gone already) and what
    // else the connection holds, and closes it.
    void disconnect(unsigned long window);
};

X11Window::X11Window(std::unique_ptr<WindowClient> client, std::uint32_t width, std::uint32_t height,
                     std::shared_ptr<fw::HostEventLoop> loop, std::unique_ptr<Impl>& impl, unsigned long window,
                     unsigned long parent)
    : runner_(std::move(client), gui::Vec2{static_cast<float>(width), static_cast<float>(height)}),
      width_(width),
      height_(height),
      loop_(std::move(loop)),
      // Taken only once the runner stands: until then the opening frees it.
      impl_(std::move(impl)),
      window_(window),
      parent_(parent) {}

X11Window::~X11Window() { close(); }

// Xlib first: libGL needs it too, and a missing Xlib is logged once, not
// again as libGL's failure.
bool X11Window::libraries_loaded() noexcept { return load_xlib() && gl::load_opengl(gl::ContextApi::Glx); }

double X11Window::Impl::event_seconds(Time server_ms) {
    const auto ms = static_cast<std::uint32_t>(server_ms);
    // The difference in 32 bits, signed, so the clock's wrap after 49 days
    // counts as the few milliseconds it is.
    if (last_server_ms) server_seconds += static_cast<std::int32_t>(ms - *last_server_ms) / 1000.0;
    last_server_ms = ms;
    return server_seconds;
}

void X11Window::Impl::disconnect(unsigned long window) {
    if (!display) return;
    if (context) {
        glXDestroyContext(display, context);
        context = nullptr;
    }
    if (window) XDestroyWindow(display, window);
    for (const auto& [shape, cursor] : cursors) XFreeCursor(display, cursor);
    cursors.clear();
    if (colormap) XFreeColormap(display, colormap);
    colormap = 0;
    XSync(display, False);
    XCloseDisplay(display);
    // After closing: errors the close itself raises are still ours.
    unwatch_x_errors(display);
    display = nullptr;
}

std::unique_ptr<X11Window> X11Window::open(std::uint64_t parent, std::uint32_t width, std::uint32_t height,
                                           std::unique_ptr<WindowClient> client,
                                           std::shared_ptr<fw::HostEventLoop> loop) {
    // The connection, the X window and the GL context are made before the
    // window object: its toolkit context takes the fonts that another thread
    // may be rasterising meanwhile, or makes them itself, and the renderer's
    // start (loading the driver), the other slow part of a first opening,
    // gives that thread its time. Until the object takes them over, every
    // way out frees what was made.
    struct Pending {
        std::unique_ptr<Impl> impl = std::make_unique<Impl>();
        Window window = 0;
        ~Pending() {
            if (impl) impl->disconnect(window);
        }
    } pending;
    auto fail = [](const char* why) {
        fw::log(fw::LogLevel::Warn, std::string("editor: cannot open the window: ") + why);
        return std::unique_ptr<X11Window>();
    };
    if (!loop || width == 0 || height == 0) return fail("no host event loop");
    // A missing library has had its line.
    if (!libraries_loaded()) return nullptr;
    Impl& d = *pending.impl;

    d.display = XOpenDisplay(nullptr);
    if (!d.display) return fail("no connection to the X display");
    watch_x_errors(d.display);

    int glx_major = 0, glx_minor = 0;
    if (!glXQueryVersion(d.display, &glx_major, &glx_minor) || glx_major < 1 || (glx_major == 1 && glx_minor < 3))
        return fail("the X display has no GLX 1.3");

    const auto parent_window = static_cast<Window>(parent & 0xFFFFFFFFu);
    XWindowAttributes parent_attrs{};
    const Status got = XGetWindowAttributes(d.display, parent_window, &parent_attrs);
    XSync(d.display, False);
    if (take_x_error(d.display) || !got) return fail("the host's window does not exist");
    const int screen = XScreenNumberOfScreen(parent_attrs.screen);

    const char* extensions = glXQueryExtensionsString(d.display, screen);
    if (!has_extension(extensions, "GLX_ARB_create_context") ||
        !has_extension(extensions, "GLX_ARB_create_context_profile"))
        return fail("the X display offers no OpenGL 3.2 core context");

    const int fb_attrs[] = {GLX_X_RENDERABLE,
                            True,
                            GLX_DRAWABLE_TYPE,
                            GLX_WINDOW_BIT,
                            GLX_RENDER_TYPE,
                            GLX_RGBA_BIT,
                            GLX_X_VISUAL_TYPE,
                            GLX_TRUE_COLOR,
                            GLX_RED_SIZE,
                            8,
                            GLX_GREEN_SIZE,
                            8,
                            GLX_BLUE_SIZE,
                            8,
                            GLX_ALPHA_SIZE,
                            8,
                            GLX_DEPTH_SIZE,
                            24,
                            GLX_STENCIL_SIZE,
                            8,
                            GLX_DOUBLEBUFFER,
                            True,
                            None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(d.display, screen, fb_attrs, &count);
    if (!configs || count == 0) {
        if (configs) XFree(configs);
        return fail("the X display has no 8-bit RGBA double-buffered GL visual");
    }
    // A plain 24-bit visual without multisampling: a 32-bit one would make
    // a compositor treat the window as translucent.
    GLXFBConfig config = configs[0];
    for (int i = 0; i < count; ++i) {
        int samples = 0;
        glXGetFBConfigAttrib(d.display, configs[i], GLX_SAMPLES, &samples);
        XVisualInfo* vi = glXGetVisualFromFBConfig(d.display, configs[i]);
        const bool plain = vi && vi->depth == 24 && samples == 0;
        if (vi) XFree(vi);
        if (plain) {
            config = configs[i];
            break;
        }
    }
    XFree(configs);
    XVisualInfo* vi = glXGetVisualFromFBConfig(d.display, config);
    if (!vi) return fail("the X display has no visual for its GL configuration");

    d.colormap = XCreateColormap(d.display, RootWindow(d.display, screen), vi->visual, AllocNone);
    XSetWindowAttributes swa{};
    swa.colormap = d.colormap;
    swa.background_pixel = background_pixel(*vi);
    swa.border_pixel = 0;
    swa.event_mask = BASE_EVENTS;
    pending.window = XCreateWindow(d.display, parent_window, 0, 0, width, height, 0, vi->depth, InputOutput, vi->visual,
                                   CWColormap | CWBackPixel | CWBorderPixel | CWEventMask, &swa);
    XFree(vi);

    const int context_attrs[] = {
        GLX_CONTEXT_MAJOR_VERSION_ARB,    3,   GLX_CONTEXT_MINOR_VERSION_ARB, 2, GLX_CONTEXT_PROFILE_MASK_ARB,
        GLX_CONTEXT_CORE_PROFILE_BIT_ARB, None};
    d.context = glXCreateContextAttribsARB(d.display, config, nullptr, True, context_attrs);
    XSync(d.display, False);
    if (take_x_error(d.display) || !d.context) return fail("no OpenGL 3.2 core context");

    std::unique_ptr<X11Window> win(
        new X11Window(std::move(client), width, height, loop, pending.impl, pending.window, parent_window));

    XMapWindow(d.display, win->window_);
    XSync(d.display, False);
    if (take_x_error(d.display)) return fail("the host's window went away");

    {
        GlxCurrent current(d.display, win->window_, d.context);
        if (!current.ok()) return fail("the GL context cannot be made current");
        // A swap that waits for the display would stall the host's main thread.
        if (has_extension(extensions, "GLX_EXT_swap_control")) {
            glXSwapIntervalEXT(d.display, win->window_, 0);
        } else if (has_extension(extensions, "GLX_MESA_swap_control")) {
            glXSwapIntervalMESA(0);
        }
        if (!win->runner_.init_gl()) return fail("the GL painter cannot be built");
    }
    d.copy_sub_buffer = has_extension(extensions, "GLX_MESA_copy_sub_buffer");
    win->runner_.allow_partial_frames(d.copy_sub_buffer);

    // Repeats then come as presses without releases, which tells them apart
    // from fresh presses; the setting is this connection's own.
    XkbSetDetectableAutoRepeat(d.display, True, nullptr);

    d.fd = ConnectionNumber(d.display);
    if (!loop->register_fd(d.fd)) return fail("the host does not watch the X connection");
    win->fd_registered_ = true;
    win->timer_ = loop->register_timer(FRAME_PERIOD_MS);
    if (!win->timer_) return fail("the host does not run the frame timer");
    XFlush(d.display);
    return win;
}

void X11Window::close() {
    if (timer_) loop_->unregister_timer(*timer_);
    timer_.reset();
    if (fd_registered_) loop_->unregister_fd(impl_->fd);
    fd_registered_ = false;
    Impl& d = *impl_;
    if (!d.display) return;
    if (d.context) {
        // Without a drawable: the window may already have gone with the
        // host's, and a 3.2 context needs none to free its objects.
        GlxCurrent current(d.display, None, d.context);
        if (current.ok()) runner_.release_gl();
    }
    d.disconnect(window_ && alive_ ? window_ : 0);
}

void X11Window::set_keyboard(bool focused) {
    Impl& d = *impl_;
    if (focused == d.focused) return;
    d.focused = focused;
    d.keys_down.clear();
    XSelectInput(d.display, window_, BASE_EVENTS | (focused ? KEY_EVENTS : 0));
    if (!focused) runner_.queue_input(fw::InputEvent::focus_lost());
}

void X11Window::pump_events() {
    Impl& d = *impl_;
    // Read to the end also once the window is gone: the host reports the
    // descriptor for as long as anything waits on it (the notification is
    // level-triggered), and it stays registered until the window closes.
    while (XPending(d.display) > 0) {
        XEvent ev;
        XNextEvent(d.display, &ev);
        if (!alive_ || ev.xany.window != window_) continue;
        switch (ev.type) {
            case MotionNotify:
                runner_.queue_input(
                    fw::InputEvent::moved(static_cast<float>(ev.xmotion.x), static_cast<float>(ev.xmotion.y)));
                break;
            case EnterNotify:
                runner_.queue_input(
                    fw::InputEvent::moved(static_cast<float>(ev.xcrossing.x), static_cast<float>(ev.xcrossing.y)));
                break;
            case LeaveNotify:
                if (d.buttons_down == 0) runner_.queue_input(fw::InputEvent::left());
                break;
            case ButtonPress:
            case ButtonRelease: {
                const bool press = ev.type == ButtonPress;
                const auto x = static_cast<float>(ev.xbutton.x), y = static_cast<float>(ev.xbutton.y);
                const unsigned b = ev.xbutton.button;
                if (b >= 4 && b <= 7) {
                    // Wheel notches come as presses of buttons 4 to 7: up,
                    // down, left, right. Up moves the content down.
                    if (!press) break;
                    const float n = WHEEL_NOTCH_POINTS;
                    const float dx = b == 6 ? n : b == 7 ? -n : 0.0f;
                    const float dy = b == 4 ? n : b == 5 ? -n : 0.0f;
                    runner_.queue_input(fw::InputEvent::moved(x, y));
                    runner_.queue_input(fw::InputEvent::wheel(dx, dy));
                    break;
                }
                if (b < 1 || b > 3) break;
                if (press && !d.focused) XSetInputFocus(d.display, window_, RevertToParent, ev.xbutton.time);
                const fw::PointerButton button = button_of(b);
                // Double clicks are told by the server's times, not by when
                // the host's timer let the window read them.
                const double at = d.event_seconds(ev.xbutton.time);
                if (press) {
                    d.buttons_down |= 1u << b;
                    runner_.queue_input(fw::InputEvent::press(x, y, button).stamped(at));
                } else {
                    d.buttons_down &= ~(1u << b);
                    runner_.queue_input(fw::InputEvent::release(x, y, button).stamped(at));
                }
                break;
            }
            case FocusIn:
                if (about_this_window(ev.xfocus.detail)) set_keyboard(true);
                break;
            case FocusOut:
                if (about_this_window(ev.xfocus.detail)) set_keyboard(false);
                break;
            case KeyPress:
            case KeyRelease: {
                // Selected only while focused, but one may still be queued
                // from before the focus went.
                if (!d.focused) break;
                const unsigned code = ev.xkey.keycode;
                const auto key = key_of(ev.xkey);
                const fw::Modifiers mods = modifiers_of(ev.xkey.state);
                if (ev.type == KeyRelease) {
                    d.keys_down.erase(code);
                    if (key) runner_.queue_input(fw::InputEvent::key_release(*key, mods));
                    break;
                }
                const bool repeat = !d.keys_down.insert(code).second;
                if (!key) break;
                runner_.queue_input(fw::InputEvent::key_press(*key, mods, repeat));
                if (*key == fw::Key::Escape && !repeat)
                    XSetInputFocus(d.display, parent_, RevertToParent, ev.xkey.time);
                break;
            }
            case Expose:
                // The last of a run of exposures; the picture is shown again
                // at the next tick.
                if (ev.xexpose.count == 0) d.exposed = true;
                break;
            case DestroyNotify:
                // Gone with the host's window: nothing more to draw into.
                alive_ = false;
                break;
            default: break;
        }
    }
}

bool X11Window::set_visible(bool visible) {
    Impl& d = *impl_;
    if (!d.display || !alive_) return false;
    if (visible == visible_) return true;
    // Marked first: the host may call back into the plug-in from its timer
    // calls, and a nested show or hide then finds the change made.
    visible_ = visible;
    if (visible) {
        timer_ = loop_->register_timer(FRAME_PERIOD_MS);
        if (!timer_) {
            visible_ = false;
            return false;
        }
        XMapWindow(d.display, window_);
    } else {
        XUnmapWindow(d.display, window_);
        // X gives up a button's grab when its window is unmapped, so a drag
        // in progress never hears its release: it ends at the next frame,
        // let go without counting as a click or a last movement.
        for (unsigned b = 1; b <= 3; ++b)
            if ((d.buttons_down & (1u << b)) != 0) runner_.queue_input(fw::InputEvent::cancelled(button_of(b)));
        d.buttons_down = 0;
        runner_.queue_input(fw::InputEvent::left());
        if (const std::optional<std::uint32_t> timer = std::exchange(timer_, std::nullopt))
            loop_->unregister_timer(*timer);
    }
    // Done by the server when the host's call returns.
    XSync(d.display, False);
    return true;
}

void X11Window::present_by_swapping() {
    impl_->copy_sub_buffer = false;
    runner_.allow_partial_frames(false);
}

// Only what changed goes to the screen, and a tick that drew nothing waits for
// nothing: copying or swapping is what makes the host's thread wait for the
// renderer to finish.
void X11Window::present(const FrameRunner::Output& out) {
    Impl& d = *impl_;
    const bool exposed = d.exposed;
    d.exposed = false;
    if (out.drawn == FrameRunner::Drawn::Nothing && !(exposed && d.drawn)) return;
    if (out.drawn != FrameRunner::Drawn::Nothing) d.drawn = true;
    if (!d.copy_sub_buffer) {
        glXSwapBuffers(d.display, window_);
        return;
    }
    gui::Rect r =
        exposed ? gui::Rect{{0.0f, 0.0f}, {static_cast<float>(width_), static_cast<float>(height_)}} : out.damage;
    // Whole pixels around the region, counted from the bottom as GL does.
    const int x0 = static_cast<int>(std::floor(r.min.x)), x1 = static_cast<int>(std::ceil(r.max.x));
    const int y0 = static_cast<int>(std::floor(r.min.y)), y1 = static_cast<int>(std::ceil(r.max.y));
    if (x1 <= x0 || y1 <= y0) return;
    glXCopySubBufferMESA(d.display, window_, x0, static_cast<int>(height_) - y1, x1 - x0, y1 - y0);
}

void X11Window::on_fd(int fd) {
    if (impl_->display && fd == impl_->fd) pump_events();
}

void X11Window::on_timer(std::uint32_t timer_id) {
    Impl& d = *impl_;
    if (!d.display || !timer_ || timer_id != *timer_) return;
    pump_events();
    if (!alive_) return;
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    // Without a back buffer that keeps its pixels, an exposed window is drawn
    // anew.
    if (d.exposed && !d.copy_sub_buffer) runner_.invalidate();
    const bool draws = runner_.plan(now) != FrameRunner::Drawn::Nothing;
    FrameRunner::Output out;
    // A window that stopped drawing shows the background the X server paints.
    if (draws || (d.exposed && d.drawn && !runner_.stopped())) {
        // Only then the GL context: making it current costs the host's thread
        // round trips to the X server.
        GlxCurrent current(d.display, window_, d.context);
        if (!current.ok()) return;
        out = runner_.draw(static_cast<int>(width_), static_cast<int>(height_));
        // A frame that failed is not shown; the next draws whole, exposed or not.
        if (!out.failed) present(out);
    } else {
        out = runner_.draw(static_cast<int>(width_), static_cast<int>(height_));
    }
    if (out.cursor != d.cursor) {
        auto it = d.cursors.find(out.cursor);
        if (it == d.cursors.end())
            it = d.cursors.emplace(out.cursor, XCreateFontCursor(d.display, cursor_glyph(out.cursor))).first;
        XDefineCursor(d.display, window_, it->second);
        d.cursor = out.cursor;
    }
    XFlush(d.display);
    if (take_x_error(d.display) && !d.error_logged) {
        fw::log(fw::LogLevel::Warn, "editor: the X server refused a request of the window");
        d.error_logged = true;
    }
    for (const std::string& url : out.urls) open_url(url);
    reap_url_handlers();
}

}  // namespace qb::window
