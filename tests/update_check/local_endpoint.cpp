// The test programs' stand-in for the maker's address: the update check's
// library leaves update_endpoint() to whoever links it.
#include "update_check/local_endpoint.h"

#include <condition_variable>
#include <mutex>

#include "update_check/update_endpoint.h"

namespace qb {
namespace {

// One mutex guards the endpoint and both hold flags, and every function here takes it before
// touching them.
std::mutex endpoint_mutex;
std::condition_variable hold_changed;
// Port 9 on loopback is the discard service: refused, never answered.
UpdateEndpoint endpoint{"https://127.0.0.1:9/downloads/versions.json", "/nonexistent/ca.pem",
                        test::LOCAL_CHECK_TIME_LIMIT};
// holding is set by hold_update_checks and cleared by release_update_checks; held is true only
// while a lookup waits on the hold.
bool holding = false;
bool held = false;

}  // namespace

UpdateEndpoint update_endpoint() {
    std::unique_lock lock(endpoint_mutex);
    // Publishing held and notifying before the wait lets wait_for_held_check return; when not
    // holding, the predicate is already true and the lookup goes straight on.
    held = holding;
    hold_changed.notify_all();
    hold_changed.wait(lock, [] { return !holding; });
    held = false;
    // Returned by value under the lock, so later test calls do not change the endpoint a check has
    // already taken.
    return endpoint;
}

void test::point_update_check_at(std::string versions_url, std::string ca_file, std::chrono::milliseconds time_limit) {
    std::lock_guard lock(endpoint_mutex);
    endpoint = {std::move(versions_url), std::move(ca_file), time_limit};
}

void test::limit_update_check_time(std::chrono::milliseconds time_limit) {
    std::lock_guard lock(endpoint_mutex);
    endpoint.timeout = time_limit;
}

void test::move_update_check_to(std::string versions_url) {
    std::lock_guard lock(endpoint_mutex);
    endpoint.versions_url = std::move(versions_url);
}

void test::hold_update_checks() {
    std::lock_guard lock(endpoint_mutex);
    holding = true;
}

void test::release_update_checks() {
    {
        std::lock_guard lock(endpoint_mutex);
        holding = false;
    }
    // The notify comes after the lock is dropped; the waiting lookup rechecks !holding and so
    // cannot miss the release.
    hold_changed.notify_all();
}

bool test::wait_for_held_check(std::chrono::milliseconds timeout) {
    std::unique_lock lock(endpoint_mutex);
    // The predicate also covers a check that reached the hold before this call, and guards against
    // spurious wakeups.
    return hold_changed.wait_for(lock, timeout, [] { return held; });
}

}  // namespace qb
