#include "platform/window/x11_errors.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "platform/framework/library_pin.h"

namespace qb::window {
namespace {

std::mutex g_errors_mutex;
std::map<Display*, int> g_errors;  // our connections and their first error
XErrorHandler g_previous = nullptr;
bool g_installed = false;

int on_x_error(Display* display, XErrorEvent* event) {
    XErrorHandler previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_errors_mutex);
        const auto it = g_errors.find(display);
        if (it != g_errors.end()) {
            if (it->second == 0) it->second = event->error_code;
            return 0;
        }
        previous = g_previous;
    }
    return previous ? previous(display, event) : 0;
}

}  // namespace

void watch_x_errors(Display* display) {
    std::lock_guard<std::mutex> lock(g_errors_mutex);
    g_errors[display] = 0;
    if (!g_installed) {
        g_previous = XSetErrorHandler(on_x_error);
        g_installed = true;
    }
}

void unwatch_x_errors(Display* display) {
    std::lock_guard<std::mutex> lock(g_errors_mutex);
    g_errors.erase(display);
    if (!g_errors.empty() || !g_installed) return;
    const XErrorHandler current = XSetErrorHandler(g_previous);
    if (current == on_x_error) {
        g_installed = false;
        return;
    }
    // Someone installed theirs after ours and keeps ours as its fallback:
    // leave theirs in force, and the library loaded for the rest of the process.
    XSetErrorHandler(current);
    fw::keep_this_library_loaded();
}

int take_x_error(Display* display) {
    std::lock_guard<std::mutex> lock(g_errors_mutex);
    const auto it = g_errors.find(display);
    if (it == g_errors.end()) return 0;
    return std::exchange(it->second, 0);
}

}  // namespace qb::window
