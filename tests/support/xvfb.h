#pragma once
// A private X server for tests: Xvfb started on a free display (it picks one
// and tells it through -displayfd), DISPLAY pointed at it, and the server
// stopped by its process id when the test program ends. The install script
// provides it: a test that needs it requires it (support/prerequisite.h).
//
// GL clients of Xvfb draw through Mesa's software driver, which Mesa unloads
// when the last display that used it closes. LeakSanitizer then no longer
// sees the driver's own globals, and reports what they still point at as
// leaked; so the driver is loaded here once and kept for the whole program.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "support/prerequisite.h"

extern char** environ;

namespace qb::testsupport {

// Loads Mesa's software driver for good (see above); for any program whose GL
// clients draw through it under the leak checker.
inline void keep_software_driver_loaded() {
    std::string folders = "/usr/lib/x86_64-linux-gnu/dri:/usr/lib64/dri:/usr/lib/dri";
    if (const char* env = std::getenv("LIBGL_DRIVERS_PATH")) folders = std::string(env) + ":" + folders;
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string path = folders.substr(start, end - start) + "/swrast_dri.so";
        if (dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) return;
        start = end + 1;
    }
}

class Xvfb {
  public:
    // The one server of the test program; empty display when Xvfb is missing
    // or did not start.
    static const std::string& display() {
        static Xvfb server;
        return server.display_;
    }

  private:
    Xvfb() {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const std::string fd = std::to_string(fds[1]);
        // Without -noreset the server starts over whenever its last client
        // goes, which happens between tests, and a test that connects just
        // then is refused now and again.
        const char* argv[] = {"Xvfb",        "-displayfd", fd.c_str(), "-screen",  "0",
                              "1280x800x24", "-nolisten",  "tcp",      "-noreset", nullptr};
        const int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            pid_ = -1;
            close(fds[0]);
            return;
        }
        // Xvfb writes its display number once it listens. A minute is far
        // beyond its start-up even on a busy machine; it only keeps a server
        // that never answers from hanging the tests.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&p, 1, 60000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return;
        display_ = ":" + number;
        setenv("DISPLAY", display_.c_str(), 1);
        // As offscreen (offscreen.h): the driver draws on the calling thread,
        // since ThreadSanitizer cannot follow how its own worker threads meet
        // (inside the uninstrumented driver) and reports races between them.
        setenv("LP_NUM_THREADS", "0", 1);
        keep_software_driver_loaded();
    }

    ~Xvfb() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }

    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace qb::testsupport
