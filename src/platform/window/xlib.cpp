/*
 * Defines, with C linkage, one pointer per listed Xlib function, each starting null, and fills
 * them from libX11.so.6 on the first call of load_xlib; a function-local static keeps that one
 * answer, so later calls from any thread return it without loading again.
 */
#include "platform/window/xlib.h"

#include "platform/framework/dynamic_library.h"

// The pointers the header's names read. Of C linkage, as declared.
extern "C" {
// clang-format off
#define QB_XLIB_FUNCTIONS(X) \
    X(XCloseDisplay) \
    X(XCreateColormap) \
    X(XCreateFontCursor) \
    X(XCreateWindow) \
    X(XDefineCursor) \
    X(XDestroyWindow) \
    X(XFlush) \
    X(XFree) \
    X(XFreeColormap) \
    X(XFreeCursor) \
    X(XGetWindowAttributes) \
    X(XLookupKeysym) \
    X(XMapWindow) \
    X(XNextEvent) \
    X(XOpenDisplay) \
    X(XPending) \
    X(XScreenNumberOfScreen) \
    X(XSelectInput) \
    X(XSetErrorHandler) \
    X(XSetInputFocus) \
    X(XSync) \
    X(XUnmapWindow) \
    X(XkbSetDetectableAutoRepeat)
// clang-format on
#define QB_DEFINE(name) decltype(qb_xlib_##name) qb_xlib_##name = nullptr;
// Each pointer takes its type from the header's declaration, so this list only names them.
QB_XLIB_FUNCTIONS(QB_DEFINE)
#undef QB_DEFINE
}

namespace qb::window {

bool load_xlib() noexcept {
    static const bool loaded = [] {
        fw::DynamicLibrary xlib("libX11.so.6", "editor", "no window can open");
#define QB_LOAD(name) xlib.resolve(qb_xlib_##name, #name);
        QB_XLIB_FUNCTIONS(QB_LOAD)
#undef QB_LOAD
        return xlib.complete();
    }();
    return loaded;
}

}  // namespace qb::window
