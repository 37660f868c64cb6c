#pragma once
// Xlib, which the plug-in loads when its first window opens instead of
// linking it: a host that scans plug-ins maps every library a plug-in links
// into its own process, and one that never shows our editor has no use for
// it.
//
// Include this header instead of Xlib's and use the functions as usual.
// Below, each Xlib function the window shell calls is named after a pointer
// that load_xlib() fills; the header's declaration of the function then
// declares that pointer. A function called but missing here, or listed here
// but not loaded in xlib.cpp, fails the link, since the plug-in does not link
// Xlib: add a new one to both lists.
// clang-format off
#define XCloseDisplay (*qb_xlib_XCloseDisplay)
#define XCreateColormap (*qb_xlib_XCreateColormap)
#define XCreateFontCursor (*qb_xlib_XCreateFontCursor)
#define XCreateWindow (*qb_xlib_XCreateWindow)
#define XDefineCursor (*qb_xlib_XDefineCursor)
#define XDestroyWindow (*qb_xlib_XDestroyWindow)
#define XFlush (*qb_xlib_XFlush)
#define XFree (*qb_xlib_XFree)
#define XFreeColormap (*qb_xlib_XFreeColormap)
#define XFreeCursor (*qb_xlib_XFreeCursor)
#define XGetWindowAttributes (*qb_xlib_XGetWindowAttributes)
#define XLookupKeysym (*qb_xlib_XLookupKeysym)
#define XMapWindow (*qb_xlib_XMapWindow)
#define XNextEvent (*qb_xlib_XNextEvent)
#define XOpenDisplay (*qb_xlib_XOpenDisplay)
#define XPending (*qb_xlib_XPending)
#define XScreenNumberOfScreen (*qb_xlib_XScreenNumberOfScreen)
#define XSelectInput (*qb_xlib_XSelectInput)
#define XSetErrorHandler (*qb_xlib_XSetErrorHandler)
#define XSetInputFocus (*qb_xlib_XSetInputFocus)
#define XSync (*qb_xlib_XSync)
#define XUnmapWindow (*qb_xlib_XUnmapWindow)
#define XkbSetDetectableAutoRepeat (*qb_xlib_XkbSetDetectableAutoRepeat)
// clang-format on

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

namespace qb::window {

// Loads libX11 once per process and fills the pointers; false, with one line
// in the log, when it or one of the functions is missing. The library stays
// loaded for the rest of the process. Before any Xlib call; any thread.
bool load_xlib() noexcept;

}  // namespace qb::window
