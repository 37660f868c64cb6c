// Opening a web page: the address reaches the desktop's handler as one
// argument, untouched by any shell, and only an https address does.
#include "platform/window/url_opener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/fake_url_handler.h"

namespace {

namespace fs = std::filesystem;
using qb::testsupport::FakeHandler;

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
