/*
 * Tests the logger's file output, its level filter and line format, its counted install and
 * uninstall, and its fallback to standard error. The fixture names a file of this process in the
 * logger's variable before each test, and removes both afterwards. Each test installs, logs and
 * uninstalls, then reads the file back. Open-descriptor counts show when the file is opened and
 * closed. For the fallback, descriptor 2 is pointed at a capture file for the length of one
 * install.
 */
#include "platform/framework/logger.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "support/open_files.h"

namespace {

namespace fs = std::filesystem;
using namespace qb::fw;
using qb::testsupport::open_descriptor_count;

// A log file of this test's own, named by the logger's variable.
class LoggerFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps separate test processes apart, and the removal gives each test an
        // empty file, since a later install appends to whatever is there.
        path = fs::temp_directory_path() / ("qb-log-" + std::to_string(::getpid()) + ".txt");
        fs::remove(path);
        ::setenv(LOG_FILE_ENV, path.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv(LOG_FILE_ENV);
        fs::remove(path);
    }
    // Reads the whole file at once; when there is no file, this gives an empty string.
    std::string contents() const {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path path;
};

TEST_F(LoggerFile, WritesTimedLinesFromInformationUp) {
    install_logger();
    log(LogLevel::Debug, "not shown");
    log(LogLevel::Info, "hello");
    log(LogLevel::Error, "broken");
    // The last uninstall closes the file, so reading it afterwards sees every line.
    uninstall_logger();
    // regex_match must cover the whole text, so this also proves that the Debug line is absent and
    // that Info comes before Error.
    EXPECT_TRUE(std::regex_match(contents(), std::regex(R"(\d\d:\d\d:\d\d \[INFO\] hello\n)"
                                                        R"(\d\d:\d\d:\d\d \[ERROR\] broken\n)")))
        << contents();
}

TEST_F(LoggerFile, NestedInstallsShareOneFileThatTheLastUninstallCloses) {
    // Counting descriptors shows that two installs open one file, not two, and that only the
    // second uninstall closes it.
    const int before = open_descriptor_count();
    install_logger();
    install_logger();
    EXPECT_EQ(open_descriptor_count(), before + 1);
    uninstall_logger();
    log(LogLevel::Info, "still open");
    EXPECT_EQ(open_descriptor_count(), before + 1);
    uninstall_logger();
    EXPECT_EQ(open_descriptor_count(), before);
    // Nothing is installed here, so the last find expects this line missing from the file.
    log(LogLevel::Info, "after the last uninstall");
    uninstall_logger();  // one too many: nothing to undo

    // Installed again, it appends to the same file.
    install_logger();
    log(LogLevel::Info, "again");
    uninstall_logger();
    EXPECT_EQ(open_descriptor_count(), before);
    const std::string text = contents();
    EXPECT_NE(text.find("still open"), std::string::npos) << text;
    EXPECT_NE(text.find("again"), std::string::npos) << text;
    EXPECT_EQ(text.find("after the last uninstall"), std::string::npos) << text;
}

// Without a file to write to, the lines go to standard error: with the
// variable unset or empty, and when the file it names cannot be opened.
TEST_F(LoggerFile, WithoutAFileTheLinesGoToStandardError) {
    // The "w" mode truncates this file, so each case reads back only its own line.
    const fs::path captured = path.string() + ".stderr";
    struct Case {
        const char* name;
        const char* variable;
    };
    // The path goes under the log file's own path, which has no folders beneath it, so opening it
    // fails.
    const std::string unopenable = (path / "no-such-folder" / "log.txt").string();
    const Case cases[] = {{"unset", nullptr}, {"empty", ""}, {"a file that cannot be opened", unopenable.c_str()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.variable) {
            ::setenv(LOG_FILE_ENV, c.variable, 1);
        } else {
            ::unsetenv(LOG_FILE_ENV);
        }
        // Anything pending for stderr is written out before descriptor 2 is swapped, so it does
        // not land in the capture.
        std::fflush(stderr);
        // This copy restores the real stderr once the dup2 below has pointed descriptor 2 at the
        // capture file.
        const int saved = ::dup(STDERR_FILENO);
        std::FILE* sink = std::fopen(captured.c_str(), "w");
        ASSERT_NE(sink, nullptr);
        ::dup2(::fileno(sink), STDERR_FILENO);
        install_logger();
        log(LogLevel::Warn, "to standard error");
        // The uninstall comes before the restore, so every line the logger writes goes to the
        // capture.
        uninstall_logger();
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        std::fclose(sink);
        std::ifstream in(captured);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_TRUE(std::regex_match(text.str(), std::regex(R"(\d\d:\d\d:\d\d \[WARN\] to standard error\n)")))
            << text.str();
    }
    fs::remove(captured);
}

}  // namespace
