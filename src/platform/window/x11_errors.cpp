#include "platform/window/x11_errors.h"

#include <dlfcn.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace qb::window {
namespace {

std::mutex g_mutex;
std::map<Display*, int> g_errors;  // our connections and their first error
XErrorHandler g_previous = nullptr;
bool g_installed = false;

int on_x_error(Display* display, XErrorEvent* event) {
    XErrorHandler previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        const auto it = g_errors.find(display);
        if (it != g_errors.end()) {
            if (it->second == 0) it->second = event->error_code;
            return 0;
        }
        previous = g_previous;
    }
    return previous ? previous(display, event) : 0;
}

// Another handler was installed over ours and keeps ours as its fallback:
// the library must then stay loaded for the rest of the process.
void pin_library() {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&on_x_error), &info) && info.dli_fname)
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace

void watch_x_errors(Display* display) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_errors[display] = 0;
    if (!g_installed) {
        g_previous = XSetErrorHandler(on_x_error);
        g_installed = true;
    }
}

void unwatch_x_errors(Display* display) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_errors.erase(display);
    if (!g_errors.empty() || !g_installed) return;
    const XErrorHandler current = XSetErrorHandler(g_previous);
    if (current == on_x_error) {
        g_installed = false;
        return;
    }
    // Someone installed theirs after ours; leave theirs in force.
    XSetErrorHandler(current);
    pin_library();
}

int take_x_error(Display* display) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = g_errors.find(display);
    if (it == g_errors.end()) return 0;
    return std::exchange(it->second, 0);
}

}  // namespace qb::window
