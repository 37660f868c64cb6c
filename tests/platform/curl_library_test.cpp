// libcurl as the client loads it: on demand, and a system without it makes
// no request and says so once in the log.
#include "platform/http/curl_library.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/framework/logger.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

// The first call loads the library and the second must return the same pointer, so the library is
// loaded at most once per process. The four entry points checked span global setup, per-request
// options and the multi interface's polling and wakeup.
TEST(CurlLibrary, LoadsEveryFunctionTheClientUses) {
    const curl::Library* library = curl::library();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(curl::library(), library) << "loaded once";
    for (const void* function :
         {reinterpret_cast<const void*>(library->global_init), reinterpret_cast<const void*>(library->easy_setopt),
          reinterpret_cast<const void*>(library->multi_poll), reinterpret_cast<const void*>(library->multi_wakeup)})
        EXPECT_NE(function, nullptr);
}

TEST(CurlLibrary, AMissingLibraryIsLoggedAndGivesNoFunctions) {
    // The process id in the name keeps test processes from sharing one log file. Any file left
    // from an earlier run is removed first, so only this run's lines are read.
    const fs::path log_file = fs::temp_directory_path() / ("qb-curl-log-" + std::to_string(::getpid()) + ".txt");
    fs::remove(log_file);
    ::setenv(fw::LOG_FILE_ENV, log_file.c_str(), 1);
    fw::install_logger();
    EXPECT_FALSE(curl::load_library("libquillbend-absent-curl.so.4").has_value());
    fw::uninstall_logger();
    ::unsetenv(fw::LOG_FILE_ENV);

    std::ifstream in(log_file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(log_file);
    // The log is read whole after the logger is uninstalled. Both the warning naming the missing
    // library and the note about the update check must be in it, and the full text is printed if
    // either is absent.
    EXPECT_NE(text.find("[WARN] https: cannot load libquillbend-absent-curl.so.4"), std::string::npos) << text;
    EXPECT_NE(text.find("no update check"), std::string::npos) << text;
}

}  // namespace
}  // namespace qb
