// Opening a web page: the address reaches the desktop's handler as one
// argument, untouched by any shell, and only an https address does.
#include "platform/window/url_opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/environment_guard.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A stand-in for xdg-open, first on PATH, that writes its argument count and
// arguments, one a line, to a file.
class FakeHandler {
  public:
    FakeHandler() {
        const fs::path script = dir_.path() / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\n"
                                 "printf '%s\\n' \"$#\" > \"$QB_FAKE_OPEN_OUT.part\"\n"
                                 "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$QB_FAKE_OPEN_OUT.part\"; done\n"
                                 "mv \"$QB_FAKE_OPEN_OUT.part\" \"$QB_FAKE_OPEN_OUT\"\n";
        ::chmod(script.c_str(), 0755);
        env_.set("PATH", dir_.path().string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"));
        env_.set("QB_FAKE_OPEN_OUT", out().string());
    }

    fs::path out() const { return dir_.path() / "args"; }
    fs::path marker() const { return dir_.path() / "ran"; }

    // What the handler was given, or empty when it has not run within 5 s.
    std::string wait_for_args() const {
        for (int i = 0; i < 500 && !fs::exists(out()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(out());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

  private:
    qb::test::TempDir dir_;
    qb::test::EnvironmentGuard env_;
};

TEST(UrlOpener, AnHttpsAddressReachesTheHandlerAsOneUntouchedArgument) {
    FakeHandler handler;
    // Everything a shell would act on, inside an address that is otherwise fine.
    const std::string url =
        "https://tessaloom.example/a?b=1&c=$(touch${IFS}" + handler.marker().string() + ");d=`id`|e>f'g\"h";
    ASSERT_TRUE(qb::window::open_url(url));
    EXPECT_EQ(handler.wait_for_args(), "1\n" + url + "\n");
    EXPECT_FALSE(fs::exists(handler.marker()));
    qb::window::reap_url_handlers();
}

TEST(UrlOpener, AnythingButAnHttpsAddressIsRefused) {
    FakeHandler handler;
    const std::string refused[] = {
        "http://tessaloom.example/",
        "HTTPS://tessaloom.example/",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "-https://tessaloom.example/",
        " https://tessaloom.example/",
        "https://",
        "https://tessaloom.example/a b",
        "https://tessaloom.example/\n--help",
        std::string("https://tessaloom.example/\0x", 28),
        "https://tessaloom.example/" + std::string(4096, 'a'),
        "",
    };
    for (const std::string& url : refused) EXPECT_FALSE(qb::window::open_url(url)) << url;
    // Nothing was started, so nothing can turn up later either.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(handler.out()));
}

}  // namespace
