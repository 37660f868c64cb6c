#pragma once
#include <chrono>
#include <string>

namespace qb::test {

// The time limit local checks get unless a test asks for a short one: long
// enough that no answer a test expects is cut short on a slow or busy machine.
inline constexpr std::chrono::milliseconds LOCAL_CHECK_TIME_LIMIT{std::chrono::minutes(2)};

// Points every update check in this test program at a local server and the
// test's own certificate authority, waiting at most the given time. Until it
// is called, checks go to an address that nothing answers, so no test can
// reach the maker by accident.
void point_update_check_at(std::string versions_url, std::string ca_file,
                           std::chrono::milliseconds time_limit = LOCAL_CHECK_TIME_LIMIT);
void limit_update_check_time(std::chrono::milliseconds time_limit);
// Another address on the same server, trusting the same authority.
void move_update_check_to(std::string versions_url);

// From hold_update_checks() to release_update_checks(), a check that is about
// to ask waits in the endpoint lookup, where no stop reaches it: a stand-in
// for a check stuck in the system (a stalled network file system).
void hold_update_checks();
void release_update_checks();
// Waits until a check waits on the hold; false after the given time.
bool wait_for_held_check(std::chrono::milliseconds timeout);

}  // namespace qb::test
