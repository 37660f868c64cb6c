// The thread and library facilities the update check leans on.
#include <dlfcn.h>
#include <pthread.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/framework/thread_name.h"
#include "platform/framework/utf8.h"

namespace qb::fw {
namespace {

std::string name_taken_by(std::string_view name) {
    std::string taken;
    std::thread([&] {
        name_current_thread(name);
        char buffer[64] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        taken = buffer;
    }).join();
    return taken;
}

TEST(ThreadName, IsCutToTheSystemsLimitInsteadOfRefused) {
    EXPECT_EQ(name_taken_by("quillbend-update-check"), "quillbend-updat");
    EXPECT_EQ(name_taken_by("short"), "short");
}

// The library asks to stay loaded; the host's dlclose must then leave it
// mapped. Without the request the same dlclose unmaps it, which shows the
// test can tell the two apart.
TEST(LibraryPin, KeepsTheLibraryMappedAfterTheHostUnloadsIt) {
    void* first = dlopen(QB_PIN_FIXTURE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(first) << dlerror();
    dlclose(first);
    EXPECT_EQ(dlopen(QB_PIN_FIXTURE_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr);

    void* second = dlopen(QB_PIN_FIXTURE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(second) << dlerror();
    auto keep = reinterpret_cast<bool (*)()>(dlsym(second, "pin_fixture_keep_loaded"));
    ASSERT_TRUE(keep);
    EXPECT_TRUE(keep());
    dlclose(second);
    EXPECT_NE(dlopen(QB_PIN_FIXTURE_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST(Utf8, AcceptsWellFormedTextOnly) {
    struct Case {
        const char* name;
        std::string_view text;
        bool valid;
    };
    const Case cases[] = {
        {"empty", "", true},
        {"ASCII", "1.0.2", true},
        {"two, three and four bytes", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB8", true},
        {"highest code point", "\xF4\x8F\xBF\xBF", true},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"cut sequence", "ok\xE2\x82", false},
        {"stray continuation", "\x80", false},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_valid_utf8(c.text), c.valid);
    }
}

}  // namespace
}  // namespace qb::fw
