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
        EXPECT_TRUE(eventually([] { return threads_named(UPDATE_THREAD_NAME) == 0; }));
        start_update_check();
        EXPECT_EQ(threads_named(UPDATE_THREAD_NAME), 0);
        EXPECT_EQ(host.list.requests(), 1u);
        EXPECT_EQ(latest_update(), (UpdateInfo{"1.1.0", PAGE})) << "the result stays for the process";
    }));
}

// The stop waits at most UPDATE_STOP_WAIT for the check and then gives up on
// it; returning sooner therefore means it ended the check. Ending a transfer
// takes a wake-up and a few system calls, a thousandth of that bound, so even
// a machine under heavy load stays far inside it.
TEST(UpdateThread, UnloadEndsACheckThatWaitsOnTheServer) {
    EXPECT_TRUE(test::passes_in_child([] {
        CheckInAHost host;
        host.list.lists(test::TestAnswer(200, test::versions_list("1.1.0", PAGE)).after(1h));
        start_update_check();
        ASSERT_TRUE(host.list.server.wait_for_requests(1, 60s));
        EXPECT_EQ(threads_named(UPDATE_THREAD_NAME), 1);

        const auto start = Clock::now();
        stop_update_check();
        EXPECT_LT(Clock::now() - start, UPDATE_STOP_WAIT) << "the transfer was ended, not waited out";
        EXPECT_TRUE(eventually([] { return threads_named(UPDATE_THREAD_NAME) == 0; }));
        EXPECT_EQ(latest_update(), std::nullopt);
        EXPECT_FALSE(std::filesystem::exists(host.cache));
        stop_update_check();
    }));
}

// A name lookup that no server answers: the resolver would wait a minute, and
// the stop must not wait with it. The same bound as above applies.
TEST(UpdateThread, UnloadEndsACheckStuckInANameLookup) {
    const auto passed = test::passes_with_silent_name_server([](test::SilentNameServer& names) {
        CheckInAHost host;
        test::point_update_check_at(std::string("https://") + test::UNRESOLVABLE_HOST + test::VERSIONS_PATH,
                                    host.list.ca.ca_file().string());
        start_update_check();
        ASSERT_TRUE(names.wait_for_query(60s));

        const auto start = Clock::now();
        stop_update_check();
        // Returning within the bound, the stop has joined the check's thread.
        // The lookup's own thread, which libcurl started and which carries
        // the name of the thread that started it, lives on until the
        // resolver gives up; it runs none of our code.
        EXPECT_LT(Clock::now() - start, UPDATE_STOP_WAIT) << "the lookup was left behind, not waited out";
        EXPECT_EQ(latest_update(), std::nullopt);
    });
    QB_SKIP_UNLESS_PERMITTED(passed, "this system does not let a test make a network namespace");
    EXPECT_TRUE(*passed);
}

// A check held where no stop reaches it. The unload waits its bound and no
// longer, and leaves the thread running in a library that now stays loaded.
// The upper bound only has to tell "gave up" from "waited for the thread",
// which is held until the test lets it go, so it is generous.
TEST(UpdateThread, UnloadWaitsOnlyItsBoundForACheckItCannotEnd) {
    EXPECT_TRUE(test::passes_in_child([] {
        CheckInAHost host;
        host.list.lists({200, test::versions_list("1.1.0", PAGE)});
        test::hold_update_checks();
        start_update_check();
        ASSERT_TRUE(test::wait_for_held_check(60s));

        const auto start = Clock::now();
        stop_update_check();
        const auto waited = Clock::now() - start;
        EXPECT_GE(waited, UPDATE_STOP_WAIT);
        EXPECT_LT(waited, UPDATE_STOP_WAIT + 20s);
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
