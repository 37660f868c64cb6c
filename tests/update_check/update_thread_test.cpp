// The check's thread, each test in a child process of its own since the
// check starts only once per process.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/environment_guard.h"
#include "support/threads_named.h"
#include "update_check/update_check.h"
#include "update_check/update_check_fixture.h"

namespace qb {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::eventually;
using test::threads_named;
using test::UPDATE_THREAD_NAME;
const std::string PAGE = "https://tessaloom.example/download/1.1.0";

// A local versions list, and a settings folder the check finds through the
// environment as it would in a host.
struct CheckInAHost {
    test::LocalVersionsList list;
    test::EnvironmentGuard env;
    std::filesystem::path cache = list.dir.path() / "config/Tessaloom/Quillbend/update-check.json";

    CheckInAHost() { env.set("XDG_CONFIG_HOME", (list.dir.path() / "config").string()); }
};

TEST(UpdateThread, ChecksOncePerProcessHoweverManyWindowsOpen) {
    EXPECT_TRUE(test::passes_in_child([] {
        CheckInAHost host;
        host.list.lists({200, test::versions_list("1.1.0", PAGE)});
        EXPECT_EQ(latest_update(), std::nullopt);

        std::vector<std::thread> windows;
        for (int i = 0; i < 8; ++i)
            windows.emplace_back([] {
                for (int k = 0; k < 3; ++k) start_update_check();
            });
        for (auto& window : windows) window.join();
        ASSERT_TRUE(eventually([] { return latest_update().has_value(); }));
        EXPECT_EQ(latest_update(), (UpdateInfo{"1.1.0", PAGE}));
        EXPECT_TRUE(std::filesystem::exists(host.cache));

        stop_update_check();
        EXPECT_TRUE(eventually([] { return threads_named(UPDATE_THREAD_NAME) == 0; }, 1s));
        start_update_check();
        EXPECT_EQ(threads_named(UPDATE_THREAD_NAME), 0);
        EXPECT_EQ(host.list.requests(), 1u);
        EXPECT_EQ(latest_update(), (UpdateInfo{"1.1.0", PAGE})) << "the result stays for the process";
    }));
}

TEST(UpdateThread, UnloadEndsACheckThatWaitsOnTheServer) {
    EXPECT_TRUE(test::passes_in_child([] {
        CheckInAHost host;
        host.list.lists(test::TestAnswer(200, test::versions_list("1.1.0", PAGE)).after(60s));
        start_update_check();
        ASSERT_TRUE(host.list.server.wait_for_requests(1, 10s));
        EXPECT_EQ(threads_named(UPDATE_THREAD_NAME), 1);

        const auto start = Clock::now();
        stop_update_check();
        EXPECT_LT(Clock::now() - start, UPDATE_STOP_WAIT) << "the transfer was ended, not waited out";
        EXPECT_TRUE(eventually([] { return threads_named(UPDATE_THREAD_NAME) == 0; }, 1s));
        EXPECT_EQ(latest_update(), std::nullopt);
        EXPECT_FALSE(std::filesystem::exists(host.cache));
        stop_update_check();
    }));
}

// A check stuck where no stop reaches it (here: opening a cache file that is
// a pipe nobody writes, as on a stalled network file system). The unload
// waits its bound and no longer, and leaves the thread running in a library
// that now stays loaded.
TEST(UpdateThread, UnloadWaitsOnlyItsBoundForACheckItCannotEnd) {
    EXPECT_TRUE(test::passes_in_child([] {
        CheckInAHost host;
        host.list.lists({200, test::versions_list("1.1.0", PAGE)});
        std::filesystem::create_directories(host.cache.parent_path());
        ASSERT_EQ(::mkfifo(host.cache.c_str(), 0600), 0);
        start_update_check();
        ASSERT_TRUE(eventually([] { return threads_named(UPDATE_THREAD_NAME) == 1; }));

        const auto start = Clock::now();
        stop_update_check();
        const auto waited = Clock::now() - start;
        EXPECT_GE(waited, UPDATE_STOP_WAIT);
        EXPECT_LT(waited, UPDATE_STOP_WAIT + 2s);
        EXPECT_EQ(threads_named(UPDATE_THREAD_NAME), 1);

        // Unblock it: the thread reads an empty cache, finds the stop raised
        // and ends without asking.
        int writer = -1;
        ASSERT_TRUE(eventually([&] { return (writer = ::open(host.cache.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }));
        ::close(writer);
        EXPECT_TRUE(eventually([] { return threads_named(UPDATE_THREAD_NAME) == 0; }));
        EXPECT_EQ(host.list.requests(), 0u);
        EXPECT_EQ(latest_update(), std::nullopt);
    }));
}

}  // namespace
}  // namespace qb
