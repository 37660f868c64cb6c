#pragma once
// What a test sees of X11 windows: a window's children and its pixels.
// Include after everything else: Xlib's macros (None, Status, Bool) clash
// with other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <vector>

namespace qb::testsupport {

inline std::vector<Window> child_windows(Display* display, Window window) {
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    std::vector<Window> out;
    if (XQueryTree(display, window, &root, &parent, &kids, &n)) {
        out.assign(kids, kids + n);
        if (kids) XFree(kids);
    }
    return out;
}

// RGBA, top row first; a window hidden by another reads as whatever covers it.
inline std::vector<std::uint8_t> capture_window(Display* display, Window window, int width, int height) {
    XSync(display, False);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4);
    XImage* img = XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
    if (!img) return out;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(img, x, y);
            std::uint8_t* o = &out[(static_cast<std::size_t>(y) * width + x) * 4];
            o[0] = static_cast<std::uint8_t>((p & img->red_mask) >> 16);
            o[1] = static_cast<std::uint8_t>((p & img->green_mask) >> 8);
            o[2] = static_cast<std::uint8_t>(p & img->blue_mask);
            o[3] = 255;
        }
    }
    XDestroyImage(img);
    return out;
}

}  // namespace qb::testsupport
