// Opening a web page: the address reaches the desktop's handler as one
// argument, untouched by any shell, and only an https address does.
#include "platform/window/url_opener.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "support/fake_url_handler.h"

namespace {

namespace fs = std::filesystem;
using qb::testsupport::FakeHandler;

// The processes this one started that are still running or not yet reaped.
// The fourth field of /proc/PID/stat is the parent's id; the name before it
// is in parentheses and may hold spaces, so the fields are read after its end.
std::set<int> children_of_this_process() {
    std::set<int> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string stat;
        std::getline(std::ifstream(entry.path() / "stat"), stat);
        const std::size_t end = stat.rfind(')');
        if (end == std::string::npos) continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(stat.c_str() + end + 1, " %c %d", &state, &parent) == 2 && parent == ::getpid())
            found.insert(std::stoi(name));
    }
    return found;
}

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
        "https://tessaloom.example/\u202Egpj.exe",
        std::string("https://tessaloom.example/\0x", 28),
        "https://tessaloom.example/" + std::string(4096, 'a'),
        "",
    };
    const std::set<int> before = children_of_this_process();
    for (const std::string& url : refused) EXPECT_FALSE(qb::window::open_url(url)) << url;
    // Nothing was started: a handler started for any of them would stay a
    // child of this process, running or unreaped, until reap_url_handlers.
    EXPECT_EQ(children_of_this_process(), before);
    EXPECT_FALSE(fs::exists(handler.out()));
}

}  // namespace
