#include <gtest/gtest.h>

#include "platform/settings/settings_dir.h"
#include "support/environment_guard.h"

namespace qb {
namespace {

TEST(SettingsDir, FollowsTheUsersConfigurationFolder) {
    struct Case {
        const char* name;
        std::optional<std::string> xdg_config_home;
        std::optional<std::string> home;
        std::optional<std::string> folder;
    };
    const Case cases[] = {
        {"XDG_CONFIG_HOME wins", "/cfg", "/home/ann", "/cfg/Tessaloom/Quillbend"},
        {"trailing separator", "/cfg/", "/home/ann", "/cfg/Tessaloom/Quillbend"},
        {"no XDG_CONFIG_HOME", std::nullopt, "/home/ann", "/home/ann/.config/Tessaloom/Quillbend"},
        {"empty XDG_CONFIG_HOME", "", "/home/ann/", "/home/ann/.config/Tessaloom/Quillbend"},
        {"relative XDG_CONFIG_HOME is ignored", "cfg", "/home/ann", "/home/ann/.config/Tessaloom/Quillbend"},
        {"XDG_CONFIG_HOME without HOME", "/cfg", std::nullopt, "/cfg/Tessaloom/Quillbend"},
        {"no home at all", std::nullopt, std::nullopt, std::nullopt},
        {"empty HOME", std::nullopt, "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::EnvironmentGuard env;
        c.xdg_config_home ? env.set("XDG_CONFIG_HOME", *c.xdg_config_home) : env.unset("XDG_CONFIG_HOME");
        c.home ? env.set("HOME", *c.home) : env.unset("HOME");
        const auto folder = settings_dir();
        ASSERT_EQ(folder.has_value(), c.folder.has_value());
        if (folder) {
            EXPECT_EQ(folder->string(), *c.folder);
        }
    }
}

}  // namespace
}  // namespace qb
