#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace qb::test {

// Runs the body in a forked child, for what happens only once per process.
// The child's own copy of the test framework prints its failures; the parent
// learns only whether there were any. Start threads inside the body: a fork
// takes only the calling thread along. A child that hangs is killed after
// the given time and counts as failed.
inline bool passes_in_child(const std::function<void()>& body, unsigned seconds_allowed = 60) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        ::alarm(seconds_allowed);
        body();
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace qb::test
