#pragma once
// A name server that takes every query and never answers, as the only one a
// process knows: for showing that a name lookup holds neither a transfer past
// its time limit nor whoever stops it. It takes network and mount namespaces
// of the process's own, so it lives in a child process; where the system does
// not let a process make them, the tests that need it skip, under CI too
// (support/prerequisite.h).
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "support/prerequisite.h"
#include "support/temp_dir.h"

namespace qb::test {

// A name under a top-level domain kept for tests, so no real server could
// ever be asked about it.
inline constexpr const char* UNRESOLVABLE_HOST = "versions.quillbend.test";

class SilentNameServer {
  public:
    // Moves the calling process, which must still be single-threaded, into
    // network and mount namespaces of its own, brings up their loopback,
    // listens on 127.0.0.1:53 and puts a resolv.conf that names only that
    // address (and lets the resolver wait half a minute per try) in place of
    // the system's. False, with the reason, when any step is refused.
    bool start(std::string& why) {
        const bool root = ::geteuid() == 0;
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWNS | CLONE_NEWNET | (root ? 0 : CLONE_NEWUSER)) != 0)
            return fail(why, "no network and mount namespaces of our own");
        if (!root && !(write_file("/proc/self/setgroups", "deny") &&
                       write_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
                       write_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")))
            return fail(why, "no user mapping in the new user namespace");
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return fail(why, "mounts cannot be made private");
        if (!loopback_up()) return fail(why, "loopback cannot be brought up");

        socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(53);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (socket_ < 0 || ::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
            return fail(why, "port 53 on loopback cannot be taken");

        const std::string conf = (dir_.path() / "resolv.conf").string();
        if (!write_file(conf, "nameserver 127.0.0.1\noptions timeout:30 attempts:2\n") ||
            ::mount(conf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
            return fail(why, "/etc/resolv.conf cannot be replaced");

        listener_ = std::thread([this] { take_queries(); });
        return true;
    }

    ~SilentNameServer() {
        if (socket_ >= 0) ::shutdown(socket_, SHUT_RDWR);
        if (listener_.joinable()) listener_.join();
        if (socket_ >= 0) ::close(socket_);
    }

    // Waits until a query has come in.
    bool wait_for_query(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return queries_ > 0; });
    }

  private:
    static bool fail(std::string& why, const char* reason) {
        why = reason;
        return false;
    }

    static bool write_file(const std::string& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        return static_cast<bool>(out);
    }

    static bool loopback_up() {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        ifreq request{};
        std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
        bool ok = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
        ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
        ::close(fd);
        return ok;
    }

    void take_queries() {
        char packet[1500];
        while (::recv(socket_, packet, sizeof(packet), 0) > 0) {
            std::lock_guard lock(mutex_);
            ++queries_;
            changed_.notify_all();
        }
    }

    TempDir dir_;
    int socket_ = -1;
    std::thread listener_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int queries_ = 0;
};

// Runs the body in a forked child whose only name server is a silent one.
// None when the child could not set that up (the caller skips); otherwise
// whether the body passed. A child that hangs is killed after the given time
// and counts as failed. Call it from a test whose process has no threads of
// its own yet: only a single-threaded process may take new namespaces.
inline std::optional<bool> passes_with_silent_name_server(const std::function<void(SilentNameServer&)>& body,
                                                          unsigned seconds_allowed = 120) {
    constexpr int CANNOT_SET_UP = 77;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        ::alarm(seconds_allowed);
        std::optional<SilentNameServer> server;
        server.emplace();
        std::string why;
        if (!server->start(why)) {
            std::fprintf(stderr, "no silent name server here: %s\n", why.c_str());
            std::fflush(nullptr);
            ::_exit(CANNOT_SET_UP);
        }
        body(*server);
        server.reset();
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return false;
    if (WIFEXITED(status) && WEXITSTATUS(status) == CANNOT_SET_UP) return std::nullopt;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace qb::test
