#include "support/prerequisite.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/environment_guard.h"

namespace {

using Outcome = ::testing::TestPartResult::Type;

void needs_the_widget(bool present, bool& went_on) {
    QB_REQUIRE_PREREQ(present, "no widget");
    went_on = true;
}

void needs_permission(bool permitted, bool& went_on) {
    QB_SKIP_UNLESS_PERMITTED(permitted, "widgets refused here");
    went_on = true;
}

// A CI machine that lacks what the install script provides fails, so it
// cannot pass by never running the test; only a refusal by the machine's
// policy skips there. Either way the test stops where it found the lack.
TEST(TestPrerequisite, AMissingInstalledOneFailsUnderCiWhereAPolicyRefusalSkips) {
    struct Case {
        const char* ci;  // null: unset
        bool by_policy;
        bool present;
        std::optional<Outcome> outcome;  // none: the test goes on
    };
    const Case cases[] = {
        {"true", false, false, Outcome::kFatalFailure}, {"1", false, false, Outcome::kFatalFailure},
        {nullptr, false, false, Outcome::kSkip},        {"", false, false, Outcome::kSkip},
        {"false", false, false, Outcome::kSkip},        {"true", false, true, std::nullopt},
        {nullptr, false, true, std::nullopt},           {"true", true, false, Outcome::kSkip},
        {nullptr, true, false, Outcome::kSkip},         {"true", true, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("CI=") + (c.ci ? c.ci : "(unset)") + (c.by_policy ? ", policy" : ", installed") +
                     (c.present ? ", present" : ", missing"));
        qb::test::EnvironmentGuard env;
        c.ci ? env.set("CI", c.ci) : env.unset("CI");
        ::testing::TestPartResultArray results;
        bool went_on = false;
        {
            const ::testing::ScopedFakeTestPartResultReporter intercept(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            c.by_policy ? needs_permission(c.present, went_on) : needs_the_widget(c.present, went_on);
        }
        EXPECT_EQ(went_on, !c.outcome.has_value());
        if (!c.outcome) {
            EXPECT_EQ(results.size(), 0);
            continue;
        }
        ASSERT_EQ(results.size(), 1);
        EXPECT_EQ(results.GetTestPartResult(0).type(), *c.outcome);
        EXPECT_NE(std::string(results.GetTestPartResult(0).message()).find(c.by_policy ? "refused" : "no widget"),
                  std::string::npos);
    }
}

}  // namespace
