/*
 * Tests how settings_dir picks the settings folder from XDG_CONFIG_HOME and HOME. It also tests
 * that make_settings_dir creates the missing folders for the owner alone, even under an open
 * creation mask. Each table case sets or unsets both variables through an EnvironmentGuard, which
 * undoes them when the iteration ends.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/settings/settings_dir.h"
#include "support/environment_guard.h"
#include "support/temp_dir.h"

namespace qb {
namespace {

TEST(SettingsDir, FollowsTheUsersConfigurationFolder) {
    struct Case {
        const char* name;
        std::optional<std::string> xdg_config_home;
        std::optional<std::string> home;
        std::optional<std::string> folder;
    };
    // An absolute XDG_CONFIG_HOME wins. An empty or relative one falls back to HOME plus .config.
    // HOME counts only when it is absolute and not empty, and no folder results when neither
    // variable gives an absolute base.
    const Case cases[] = {
        {"XDG_CONFIG_HOME wins", "/cfg", "/home/ann", "/cfg/Tessaloom/Quillbend"},
        {"trailing separator", "/cfg/", "/home/ann", "/cfg/Tessaloom/Quillbend"},
        {"no XDG_CONFIG_HOME", std::nullopt, "/home/ann", "/home/ann/.config/Tessaloom/Quillbend"},
        {"empty XDG_CONFIG_HOME", "", "/home/ann/", "/home/ann/.config/Tessaloom/Quillbend"},
        {"relative XDG_CONFIG_HOME is ignored", "cfg", "/home/ann", "/home/ann/.config/Tessaloom/Quillbend"},
        {"XDG_CONFIG_HOME without HOME", "/cfg", std::nullopt, "/cfg/Tessaloom/Quillbend"},
        {"no home at all", std::nullopt, std::nullopt, std::nullopt},
        {"empty HOME", std::nullopt, "", std::nullopt},
        {"relative HOME is ignored", std::nullopt, "relhome", std::nullopt},
        {"HOME relative to here is ignored", "", "./home/ann", std::nullopt},
        {"relative HOME beside XDG_CONFIG_HOME", "/cfg", "relhome", "/cfg/Tessaloom/Quillbend"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The guard lives inside the loop, so each case starts from the environment as it was.
        test::EnvironmentGuard env;
        c.xdg_config_home ? env.set("XDG_CONFIG_HOME", *c.xdg_config_home) : env.unset("XDG_CONFIG_HOME");
        c.home ? env.set("HOME", *c.home) : env.unset("HOME");
        const auto folder = settings_dir();
        // Asserting here first means that *c.folder below is only read when both sides have a
        // value.
        ASSERT_EQ(folder.has_value(), c.folder.has_value());
        if (folder) {
            EXPECT_EQ(folder->string(), *c.folder);
        }
    }
}

// Under a file-creation mask that would let everyone in: the folders made are
// the user's alone all the same, and those already there keep their modes.
TEST(SettingsDir, FoldersAreMadeForTheUserAlone) {
    test::TempDir dir;
    const std::filesystem::path existing = dir.path() / "home";
    std::filesystem::create_directory(existing);
    ::chmod(existing.c_str(), 0755);
    const std::filesystem::path folder = existing / ".config/Tessaloom/Quillbend";

    // With a zero mask, modes are not narrowed, so a 0700 result must come from make_settings_dir
    // itself; the old mask is restored straight away.
    const mode_t mask = ::umask(0);
    const bool made = make_settings_dir(folder);
    ::umask(mask);
    ASSERT_TRUE(made);
    const auto mode = [](const std::filesystem::path& p) {
        // Keeps the permission bits, including setuid, setgid and sticky, but not the file type; a
        // failed stat gives 0, which fails every comparison.
        struct stat info {};
        return ::stat(p.c_str(), &info) == 0 ? info.st_mode & 07777 : 0u;
    };
    EXPECT_EQ(mode(existing), 0755u);
    for (const auto& p : {existing / ".config", existing / ".config/Tessaloom", folder}) {
        SCOPED_TRACE(p.string());
        EXPECT_EQ(mode(p), 0700u);
    }
    EXPECT_TRUE(make_settings_dir(folder)) << "a folder already there is fine";
    // Folders cannot be created under /proc, so this call must report failure.
    EXPECT_FALSE(make_settings_dir("/proc/no-such-folder/x"));
}

}  // namespace
}  // namespace qb
