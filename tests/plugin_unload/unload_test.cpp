// The built plug-in unloaded as a host unloads it while the update check that
// its editor started is still at work: clap_entry.deinit ends the check in
// good time, or, when the check is stuck where nothing can reach it, keeps
// the library mapped so the thread never runs code that is gone. Each case
// runs in a child process, since the library loaded there is the test's to
// unload.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/offscreen_editor.h"
#include "host/test_host.h"
#include "support/child_process.h"
#include "support/environment_endpoint.h"
#include "support/environment_guard.h"
#include "support/offscreen.h"
#include "support/temp_dir.h"
#include "support/test_certificates.h"
#include "support/test_server.h"
#include "support/threads_named.h"

namespace qb {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::eventually;
using test::threads_named;
using test::UPDATE_THREAD_NAME;
constexpr const char* VERSIONS_PATH = "/downloads/versions.json";
const std::string LIST = R"({"quillbend":{"version":"1.1.0","url":"https://tessaloom.example/download/1.1.0"}})";
// How long a deinit that ends the check may take, and how long one that has
// to give up on it: the check's own bound of a second, and some slack.
constexpr auto PROMPT = 1s;
constexpr auto GIVE_UP_BOUND = 3s;

bool mapped(const std::string& path) {
    std::ifstream maps("/proc/self/maps");
    const std::string name = std::filesystem::canonical(path).string();
    for (std::string line; std::getline(maps, line);)
        if (line.ends_with(name)) return true;
    return false;
}

bool loaded(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

// A local versions list and a settings folder of the test's own, named to the
// test copy of the plug-in through the environment before it loads.
struct LocalCheck {
    test::TempDir dir;
    test::TestCertificateAuthority ca{dir.path()};
    test::TestServer server{ca.issue()};
    test::EnvironmentGuard env;
    std::filesystem::path cache = dir.path() / "config/Tessaloom/Quillbend/update-check.json";

    explicit LocalCheck(test::TestAnswer answer) {
        server.answer(VERSIONS_PATH, std::move(answer));
        env.set(testsupport::VERSIONS_URL_VARIABLE, server.base_url() + VERSIONS_PATH);
        env.set(testsupport::CA_FILE_VARIABLE, ca.ca_file().string());
        env.set("XDG_CONFIG_HOME", (dir.path() / "config").string());
        testsupport::use_surfaceless_egl();
    }
};

// The library as a host holds it, with its set-up through clap_entry.
struct Library {
    std::string path;
    void* handle = nullptr;
    const clap_plugin_entry_t* entry = nullptr;

    explicit Library(std::string p) : path(std::move(p)) {
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle) entry = static_cast<const clap_plugin_entry_t*>(dlsym(handle, "clap_entry"));
        if (entry && !entry->init(path.c_str())) entry = nullptr;
    }
};

// One instance whose editor opens offscreen for a frame, which starts the
// check, and closes again; a host destroys its instances before it unloads.
void open_an_editor(const clap_plugin_entry_t& entry) {
    testhost::FakeHost host;
    const auto* factory = static_cast<const clap_plugin_factory_t*>(entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
    ASSERT_NE(factory, nullptr);
    const clap_plugin_t* plugin = factory->create_plugin(factory, host.clap(), "pl.tessaloom.quillbend");
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->init(plugin));
    const auto* editor =
        static_cast<const qb_plugin_offscreen_editor_t*>(plugin->get_extension(plugin, QB_EXT_OFFSCREEN_EDITOR));
    ASSERT_NE(editor, nullptr);
    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE(editor->open(plugin, &width, &height));
    EXPECT_TRUE(editor->frame(plugin, nullptr, 0, 0.0));
    editor->close(plugin);
    plugin->destroy(plugin);
}

TEST(PluginUnload, DeinitEndsACheckThatAServerHoldsAndTheLibraryGoes) {
    EXPECT_TRUE(test::passes_in_child([] {
        LocalCheck check(test::TestAnswer(200, LIST).after(60s));
        Library lib(QB_LOCAL_CHECK_PLUGIN_PATH);
        ASSERT_NE(lib.entry, nullptr) << dlerror();
        open_an_editor(*lib.entry);
        ASSERT_TRUE(check.server.wait_for_requests(1, 10s));
        EXPECT_EQ(check.server.requests()[0].headers["user-agent"], "Quillbend/1.0.2");
        EXPECT_EQ(threads_named(UPDATE_THREAD_NAME), 1);

        const auto start = Clock::now();
        lib.entry->deinit();
        EXPECT_LT(Clock::now() - start, PROMPT);
        EXPECT_EQ(threads_named(UPDATE_THREAD_NAME), 0) << "deinit returns once the thread has ended";
        ASSERT_EQ(dlclose(lib.handle), 0);
        EXPECT_FALSE(loaded(lib.path));
        EXPECT_FALSE(mapped(lib.path));
        EXPECT_FALSE(std::filesystem::exists(check.cache)) << "a check cut short leaves no cache";
    }));
}

// The cache file is a pipe nobody writes, as a stalled network file system
// would hold the check where no stop reaches it.
TEST(PluginUnload, ACheckDeinitCannotEndKeepsTheLibraryMappedUntilItFinishes) {
    EXPECT_TRUE(test::passes_in_child([] {
        LocalCheck check(test::TestAnswer(200, LIST));
        std::filesystem::create_directories(check.cache.parent_path());
        ASSERT_EQ(::mkfifo(check.cache.c_str(), 0600), 0);
        Library lib(QB_LOCAL_CHECK_PLUGIN_PATH);
        ASSERT_NE(lib.entry, nullptr) << dlerror();
        open_an_editor(*lib.entry);
        ASSERT_TRUE(eventually([] { return threads_named(UPDATE_THREAD_NAME) == 1; }));

        const auto start = Clock::now();
        lib.entry->deinit();
        const auto waited = Clock::now() - start;
        EXPECT_GE(waited, PROMPT);
        EXPECT_LT(waited, GIVE_UP_BOUND);
        ASSERT_EQ(dlclose(lib.handle), 0);
        EXPECT_TRUE(loaded(lib.path));
        EXPECT_TRUE(mapped(lib.path));
        EXPECT_EQ(threads_named(UPDATE_THREAD_NAME), 1);

        // Unblocked, the check reads an empty cache, finds itself stopped and
        // ends without asking, in code that is still there.
        int writer = -1;
        ASSERT_TRUE(eventually([&] { return (writer = ::open(check.cache.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }));
        ::close(writer);
        EXPECT_TRUE(eventually([] { return threads_named(UPDATE_THREAD_NAME) == 0; }));
        EXPECT_EQ(check.server.requests().size(), 0u);
        EXPECT_TRUE(mapped(lib.path));
    }));
}

std::string file_text(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The test copy is the only library that can be pointed anywhere but the maker.
TEST(PluginUnload, OnlyTheTestCopyCarriesALocalAddressOrTheVariablesNamingOne) {
    const std::string shipped = file_text(QB_PLUGIN_PATH);
    const std::string local = file_text(QB_LOCAL_CHECK_PLUGIN_PATH);
    ASSERT_FALSE(shipped.empty());
    ASSERT_FALSE(local.empty());
    EXPECT_NE(shipped.find("https://tessaloom.example"), std::string::npos);
    EXPECT_NE(shipped.find(VERSIONS_PATH), std::string::npos);
    EXPECT_EQ(shipped.find("localhost"), std::string::npos);
    for (const char* text : {"127.0.0.1", testsupport::VERSIONS_URL_VARIABLE, testsupport::CA_FILE_VARIABLE}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(shipped.find(text), std::string::npos);
        EXPECT_NE(local.find(text), std::string::npos) << "so the search above would find it";
    }
}

}  // namespace
}  // namespace qb
