// The test copy's hold on its raster thread, set up when the library loads
// (support/font_hold.h).
#include "support/font_hold.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/gui/toolkit_lock.h"

namespace qb::testsupport {
namespace {

std::atomic<int> g_faces{0};

void hold_at_face(const std::atomic<bool>& stop) {
    if (g_faces.fetch_add(1) + 1 != HELD_AT_FACE) return;
    const char* pipe = std::getenv(HOLD_FONTS_VARIABLE);
    const int fd = pipe ? ::open(pipe, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    stop.wait(false);
    // A pipe's reader hears the hang-up once a writer that came has gone.
    pollfd hang_up{fd, 0, 0};
    while (fd >= 0 && !(hang_up.revents & POLLHUP))
        if (::poll(&hang_up, 1, -1) < 0 && errno != EINTR) break;
    if (fd >= 0) ::close(fd);
}

[[maybe_unused]] const bool g_hold_set = [] {
    const char* pipe = std::getenv(HOLD_FONTS_VARIABLE);
    if (pipe && *pipe) gui::set_raster_checkpoint(hold_at_face);
    return true;
}();

}  // namespace
}  // namespace qb::testsupport
