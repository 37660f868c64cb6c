/*
 * Starts the desktop's URL handler as a child process for accepted links and keeps their process
 * ids until they finish. open_url spawns xdg-open with standard input on /dev/null and records the
 * pid under the mutex; reap_url_handlers polls each recorded child without blocking and drops the
 * finished ones.
 */
#include "platform/window/url_opener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/framework/logger.h"
#include "platform/framework/web_link.h"

extern char** environ;

namespace qb::window {
namespace {

std::mutex g_children_mutex;
std::vector<pid_t> g_children;

}  // namespace

bool open_url(std::string_view url) {
    if (!fw::is_openable_web_link(url)) {
        fw::log(fw::LogLevel::Warn, "editor: refused to open a link that is not an https address");
        return false;
    }
    std::string arg(url);
    // A writable array, because the spawn's argument vector takes non-const char pointers.
    char program[] = "xdg-open";
    char* argv[] = {program, arg.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    // Searches PATH for the program; a nonzero result is the error number, with no child started.
    const int rc = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        fw::log(fw::LogLevel::Warn, "editor: could not start xdg-open to open a link");
        return false;
    }
    std::lock_guard<std::mutex> lock(g_children_mutex);
    g_children.push_back(pid);
    return true;
}

void reap_url_handlers() {
    std::lock_guard<std::mutex> lock(g_children_mutex);
    std::erase_if(g_children, [](pid_t pid) {
        int status = 0;
        // WNOHANG returns 0 while the child still runs, so it stays listed for a later call.
        const pid_t r = waitpid(pid, &status, WNOHANG);
        // Gone (or reaped by the host, which may ignore SIGCHLD): forget it.
        return r == pid || r < 0;
    });
}

}  // namespace qb::window
