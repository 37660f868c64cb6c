#pragma once
// What a test needs of the machine beyond the build. Whatever
// scripts/install-deps.sh installs (Xvfb, XTest, rsvg-convert) fails the test
// when it is missing under CI (CI=true), so a machine set up short cannot
// pass by never running the tests that need it; elsewhere, say on a
// developer's machine, the test skips and says what is missing. What a
// machine may refuse by its policy (network namespaces, which a sandbox may
// forbid) skips everywhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace qb::testsupport {

inline bool running_under_ci() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0' && std::string_view(ci) != "false" && std::string_view(ci) != "0";
}

}  // namespace qb::testsupport

// Both return from the calling function, as GTEST_SKIP and FAIL do: from a
// test's body or its fixture's SetUp.
#define QB_REQUIRE_PREREQ(condition, missing)                                                                   \
    do {                                                                                                        \
        if (!(condition)) {                                                                                     \
            if (::qb::testsupport::running_under_ci()) {                                                        \
                GTEST_FAIL() << (missing) << " (under CI what scripts/install-deps.sh installs must be there)"; \
            } else {                                                                                            \
                GTEST_SKIP() << (missing);                                                                      \
            }                                                                                                   \
        }                                                                                                       \
    } while (false)

#define QB_SKIP_UNLESS_PERMITTED(condition, refused) \
    do {                                             \
        if (!(condition)) GTEST_SKIP() << (refused); \
    } while (false)
