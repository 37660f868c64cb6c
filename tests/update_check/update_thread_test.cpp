// The check's thread, each test in a child process of its own since the
// check starts only once per process.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/environment_guard.h"
#include "support/silent_name_server.h"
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
// A deadline for a stop that should end the check: ending a transfer or a
// name lookup takes a wake-up and a few system calls, so only a check that
// the stop does not reach misses it, and that one waits a minute or more.
constexpr auto A_WHILE = 20s;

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

        EXPECT_TRUE(stop_update_check(Clock::now() + A_WHILE));
        EXPECT_TRUE(eventually([] { return threads_named(UPDATE_THREAD_NAME) == 0; }));
        start_update_check();
        EXPECT_EQ(threads_named(UPDATE_THREAD_NAME), 0);
        EXPECT_EQ(host.list.requests(), 1u);
        EXPECT_EQ(latest_update(), (UpdateInfo{"1.1.0", PAGE})) << "the result stays for the process";
    }));
}

TEST(UpdateThread, UnloadEndsACheckThatWaitsOnTheServer) {
    EXPECT_TRUE(test::passes_in_child([] {
        CheckInAHost host;
        host.list.lists(test::TestAnswer(200, test::versions_list("1.1.0", PAGE)).after(1h));
        start_update_check();
        ASSERT_TRUE(host.list.server.wait_for_requests(1, 60s));
        EXPECT_EQ(threads_named(UPDATE_THREAD_NAME), 1);

        EXPECT_TRUE(stop_update_check(Clock::now() + A_WHILE)) << "the transfer was ended, not waited out";
        EXPECT_TRUE(eventually([] { return threads_named(UPDATE_THREAD_NAME) == 0; }));
        EXPECT_EQ(latest_update(), std::nullopt);
        EXPECT_FALSE(std::filesystem::exists(host.cache));
        EXPECT_TRUE(stop_update_check(Clock::now()));
    }));
}

// A name lookup that no server answers: the resolver would wait a minute, and
// the stop must not wait with it.
TEST(UpdateThread, UnloadEndsACheckStuckInANameLookup) {
    const auto passed = test::passes_with_silent_name_server([](test::SilentNameServer& names) {
        CheckInAHost host;
        test::point_update_check_at(std::string("https://") + test::UNRESOLVABLE_HOST + test::VERSIONS_PATH,
                                    host.list.ca.ca_file().string());
        start_update_check();
        ASSERT_TRUE(names.wait_for_query(60s));

        // The stop joins the check's thread. The lookup's own thread, which
        // libcurl started and which carries the name of the thread that
        // started it, lives on until the resolver gives up; it runs none of
        // our code.
        EXPECT_TRUE(stop_update_check(Clock::now() + A_WHILE)) << "the lookup was left behind, not waited out";
        EXPECT_EQ(latest_update(), std::nullopt);
    });
    QB_SKIP_UNLESS_PERMITTED(passed, "this system does not let a test make a network namespace");
    EXPECT_TRUE(*passed);
}

// A check held where no stop reaches it, as one the system does not run: the
// unload waits until its deadline and no longer, and leaves the thread
// running in a library that now stays loaded.
TEST(UpdateThread, UnloadWaitsOnlyItsBoundForACheckItCannotEnd) {
    EXPECT_TRUE(test::passes_in_child([] {
        CheckInAHost host;
        host.list.lists({200, test::versions_list("1.1.0", PAGE)});
        test::hold_update_checks();
        start_update_check();
        ASSERT_TRUE(test::wait_for_held_check(60s));

        EXPECT_FALSE(stop_update_check(Clock::now() + 50ms));
        EXPECT_EQ(threads_named(UPDATE_THREAD_NAME), 1);

        // Let go, the thread finds the stop raised and ends without asking.
        test::release_update_checks();
        EXPECT_TRUE(eventually([] { return threads_named(UPDATE_THREAD_NAME) == 0; }));
        EXPECT_EQ(host.list.requests(), 0u);
        EXPECT_EQ(latest_update(), std::nullopt);
    }));
}

}  // namespace
}  // namespace qb
