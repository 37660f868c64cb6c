// The built plug-in unloaded as a host unloads it while the update check that
// its editor started is still at work: clap_entry.deinit ends the check, or,
// when the check is stuck where nothing can reach it or the system does not
// run it, keeps the library mapped so the thread never runs code that is
// gone, and returns. And while the fonts that announcing an editor set
// rasterising are still being made, the same.
// Each case runs in a child process, since the library loaded there is the
// test's to unload.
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
#include <vector>

#include "host/offscreen_editor.h"
#include "host/test_host.h"
#include "support/child_process.h"
#include "support/environment_endpoint.h"
#include "support/environment_guard.h"
#include "support/font_hold.h"
#include "support/offscreen.h"
#include "support/silent_name_server.h"
#include "support/temp_dir.h"
#include "support/test_certificates.h"
#include "support/test_server.h"
#include "support/threads_named.h"
#include "support/unload_wait.h"

namespace qb {
namespace {

using namespace std::chrono_literals;
using test::eventually;
using test::FONTS_THREAD_NAME;
using test::threads_named;
using test::UPDATE_THREAD_NAME;
constexpr const char* VERSIONS_PATH = "/downloads/versions.json";
const std::string LIST = R"({"quillbend":{"version":"1.1.0","url":"https://tessaloom.example/download/1.1.0"}})";
// What the test copy's deinit waits for its threads in the tests that show
// what its stop reaches, instead of its own short wait, which a busy machine
// may not run a stopped thread to its end in. A thread the stop reaches ends
// in milliseconds; one it does not is held for an hour, or waits a minute for
// a name server, and is left running in a library that stays mapped.
const std::string A_WHILE_MS = "20000";

bool mapped(const std::string& path) {
    std::ifstream maps("/proc/self/maps");
    const std::string name = std::filesystem::canonical(path).string();
    for (std::string line; std::getline(maps, line);)
        if (line.ends_with(name)) return true;
    return false;
}

bool any_mapped(const std::string& name_part) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(name_part) != std::string::npos) return true;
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

    explicit LocalCheck(test::TestAnswer answer, std::optional<std::string> versions_url = std::nullopt) {
        server.answer(VERSIONS_PATH, std::move(answer));
        env.set(testsupport::VERSIONS_URL_VARIABLE, versions_url.value_or(server.base_url() + VERSIONS_PATH));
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

// An instance made and set up, as a host makes one; null when it is not.
const clap_plugin_t* make_plugin(const clap_plugin_entry_t& entry, testhost::FakeHost& host) {
    const auto* factory = static_cast<const clap_plugin_factory_t*>(entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
    const clap_plugin_t* plugin =
        factory ? factory->create_plugin(factory, host.clap(), "pl.tessaloom.quillbend") : nullptr;
    if (plugin && !plugin->init(plugin)) {
        plugin->destroy(plugin);
        return nullptr;
    }
    return plugin;
}

// One instance whose editor opens offscreen for a frame, which starts the
// check, and closes again; a host destroys its instances before it unloads.
void open_an_editor(const clap_plugin_entry_t& entry) {
    testhost::FakeHost host;
    const clap_plugin_t* plugin = make_plugin(entry, host);
    ASSERT_NE(plugin, nullptr);
    const auto* editor =
        static_cast<const qb_plugin_offscreen_editor_t*>(plugin->get_extension(plugin, QB_EXT_OFFSCREEN_EDITOR));
    ASSERT_NE(editor, nullptr);
    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE(editor->open(plugin, &width, &height));
    EXPECT_TRUE(editor->frame(plugin, nullptr, 0, 0.0));
    editor->close(plugin);
    plugin->destroy(plugin);
}

// Unloads the library as a host does while its thread of the given name is
// held where deinit's stop does not reach it, until the test closes the
// writer of the hold's pipe: deinit returns all the same, and the library
// stays mapped until the thread, let go, has ended in code that is still
// there.
void unload_while_held(Library& lib, const char* thread_name, int writer) {
    lib.entry->deinit();
    ASSERT_EQ(dlclose(lib.handle), 0);
    EXPECT_TRUE(loaded(lib.path));
    EXPECT_TRUE(mapped(lib.path));
    EXPECT_EQ(threads_named(thread_name), 1);

    ::close(writer);
    EXPECT_TRUE(eventually([&] { return threads_named(thread_name) == 0; }));
    EXPECT_TRUE(mapped(lib.path));
}

TEST(PluginUnload, DeinitEndsACheckThatAServerHoldsAndTheLibraryGoes) {
    EXPECT_TRUE(test::passes_in_child([] {
        LocalCheck check(test::TestAnswer(200, LIST).after(1h));
        check.env.set(testsupport::UNLOAD_WAIT_VARIABLE, A_WHILE_MS);
        Library lib(QB_LOCAL_CHECK_PLUGIN_PATH);
        ASSERT_NE(lib.entry, nullptr) << dlerror();
        EXPECT_FALSE(any_mapped("/libcurl")) << "libcurl comes with the check, not with the library";
        open_an_editor(*lib.entry);
        ASSERT_TRUE(check.server.wait_for_requests(1, 60s));
        EXPECT_TRUE(any_mapped("/libcurl"));
        EXPECT_EQ(check.server.requests()[0].headers["user-agent"], "Quillbend/1.0.2");
        EXPECT_EQ(threads_named(UPDATE_THREAD_NAME), 1);

        lib.entry->deinit();
        EXPECT_EQ(threads_named(UPDATE_THREAD_NAME), 0) << "deinit returns once the thread has ended";
        ASSERT_EQ(dlclose(lib.handle), 0);
        EXPECT_FALSE(loaded(lib.path));
        EXPECT_FALSE(mapped(lib.path));
        EXPECT_FALSE(std::filesystem::exists(check.cache)) << "a check cut short leaves no cache";
    }));
}

// A name lookup that no server answers: the resolver would wait a minute, and
// deinit must not wait with it.
TEST(PluginUnload, DeinitEndsACheckStuckInANameLookupAndTheLibraryGoes) {
    const auto passed = test::passes_with_silent_name_server([](test::SilentNameServer& names) {
        LocalCheck check(test::TestAnswer(200, LIST),
                         std::string("https://") + test::UNRESOLVABLE_HOST + VERSIONS_PATH);
        check.env.set(testsupport::UNLOAD_WAIT_VARIABLE, A_WHILE_MS);
        Library lib(QB_LOCAL_CHECK_PLUGIN_PATH);
        ASSERT_NE(lib.entry, nullptr) << dlerror();
        open_an_editor(*lib.entry);
        ASSERT_TRUE(names.wait_for_query(60s));

        lib.entry->deinit();
        ASSERT_EQ(dlclose(lib.handle), 0);
        EXPECT_FALSE(loaded(lib.path));
        EXPECT_FALSE(mapped(lib.path));
    });
    QB_SKIP_UNLESS_PERMITTED(passed, "this system does not let a test make a network namespace");
    EXPECT_TRUE(*passed);
}

// The check is held where no stop reaches it (the test copy's stand-in for a
// stalled network file system, or for a thread the system does not run):
// deinit returns all the same, while the test still holds it.
TEST(PluginUnload, ACheckDeinitCannotEndKeepsTheLibraryMappedUntilItFinishes) {
    EXPECT_TRUE(test::passes_in_child([] {
        LocalCheck check(test::TestAnswer(200, LIST));
        const std::filesystem::path hold = check.dir.path() / "hold";
        ASSERT_EQ(::mkfifo(hold.c_str(), 0600), 0);
        check.env.set(testsupport::HOLD_PIPE_VARIABLE, hold.string());
        Library lib(QB_LOCAL_CHECK_PLUGIN_PATH);
        ASSERT_NE(lib.entry, nullptr) << dlerror();
        open_an_editor(*lib.entry);
        // The check waits on the pipe once a writer can open it.
        int writer = -1;
        ASSERT_TRUE(eventually([&] { return (writer = ::open(hold.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }, 60s));

        unload_while_held(lib, UPDATE_THREAD_NAME, writer);
        EXPECT_EQ(check.server.requests().size(), 0u) << "let go, the check found itself stopped";
    }));
}

// An instance's editor opened offscreen: its second frame, read back.
std::vector<std::uint8_t> editor_picture(const clap_plugin_entry_t& entry) {
    testhost::FakeHost host;
    const clap_plugin_t* plugin = make_plugin(entry, host);
    if (!plugin) return {};
    const auto* editor =
        static_cast<const qb_plugin_offscreen_editor_t*>(plugin->get_extension(plugin, QB_EXT_OFFSCREEN_EDITOR));
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    if (editor && editor->open(plugin, &width, &height)) {
        rgba.resize(std::size_t{width} * height * 4);
        const bool drawn = editor->frame(plugin, nullptr, 0, 0.0) && editor->frame(plugin, nullptr, 0, 0.015) &&
                           editor->read_rgba(plugin, rgba.data(), static_cast<std::uint32_t>(rgba.size()));
        if (!drawn) rgba.clear();
        editor->close(plugin);
    }
    plugin->destroy(plugin);
    return rgba;
}

// The fonts' rasterising ahead, held mid-way by the test copy
// (support/font_hold.h), with a settings folder of the test's own.
struct HeldFonts {
    test::TempDir dir;
    test::EnvironmentGuard env;
    std::filesystem::path hold = dir.path() / "hold-fonts";

    HeldFonts() {
        env.set("XDG_CONFIG_HOME", (dir.path() / "config").string());
        testsupport::use_surfaceless_egl();
        if (::mkfifo(hold.c_str(), 0600) != 0) ADD_FAILURE() << "no pipe to hold the fonts with";
        env.set(testsupport::HOLD_FONTS_VARIABLE, hold.string());
    }

    // A host closing a session while an editor was about to open: the editor
    // was announced (gui.create), which started its fonts rasterising, and
    // the instance destroyed while the thread is held. The pipe's writer, or
    // -1 when the thread did not get there.
    int announce_an_editor_and_close(const clap_plugin_entry_t& entry) {
        testhost::FakeHost host;
        const clap_plugin_t* plugin = make_plugin(entry, host);
        if (!plugin) return -1;
        const auto* gui = static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
        int writer = -1;
        // The held thread has the pipe open for reading.
        if (gui && gui->create(plugin, CLAP_WINDOW_API_X11, false)) {
            eventually([&] { return (writer = ::open(hold.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }, 60s);
            gui->destroy(plugin);
        }
        plugin->destroy(plugin);
        return writer;
    }
};

// The rasterising held where the stop reaches it: deinit stops it and returns
// once it has ended, so dlclose finds nothing of it running. What was cut
// short leaves the process's fonts whole: an editor opened after another
// init of the same load shows what a fresh load shows.
TEST(PluginUnload, DeinitStopsTheFontsRasterisingAheadAndLeavesThemWhole) {
    EXPECT_TRUE(test::passes_in_child([] {
        HeldFonts fonts;
        fonts.env.set(testsupport::UNLOAD_WAIT_VARIABLE, A_WHILE_MS);
        std::vector<std::uint8_t> after_stop;
        {
            Library lib(QB_LOCAL_CHECK_PLUGIN_PATH);
            ASSERT_NE(lib.entry, nullptr) << dlerror();
            const int writer = fonts.announce_an_editor_and_close(*lib.entry);
            ASSERT_GE(writer, 0);
            ::close(writer);
            EXPECT_EQ(threads_named(FONTS_THREAD_NAME), 1);
            lib.entry->deinit();
            EXPECT_EQ(threads_named(FONTS_THREAD_NAME), 0) << "deinit returns once the thread has ended";

            ASSERT_TRUE(lib.entry->init(lib.path.c_str()));
            after_stop = editor_picture(*lib.entry);
            lib.entry->deinit();
            EXPECT_EQ(threads_named(FONTS_THREAD_NAME), 0);
            ASSERT_EQ(dlclose(lib.handle), 0);
            EXPECT_FALSE(mapped(lib.path));
        }
        fonts.env.unset(testsupport::HOLD_FONTS_VARIABLE);
        Library fresh(QB_LOCAL_CHECK_PLUGIN_PATH);
        ASSERT_NE(fresh.entry, nullptr) << dlerror();
        const std::vector<std::uint8_t> fresh_load = editor_picture(*fresh.entry);
        fresh.entry->deinit();
        ASSERT_EQ(dlclose(fresh.handle), 0);
        ASSERT_FALSE(fresh_load.empty());
        EXPECT_TRUE(after_stop == fresh_load) << "the editor after a stop draws what a fresh load draws";
    }));
}

// The rasterising held past the stop, as a thread the system does not get
// round to running.
TEST(PluginUnload, RasterisingThatDeinitCannotEndKeepsTheLibraryMappedUntilItEnds) {
    EXPECT_TRUE(test::passes_in_child([] {
        HeldFonts fonts;
        Library lib(QB_LOCAL_CHECK_PLUGIN_PATH);
        ASSERT_NE(lib.entry, nullptr) << dlerror();
        const int writer = fonts.announce_an_editor_and_close(*lib.entry);
        ASSERT_GE(writer, 0);

        unload_while_held(lib, FONTS_THREAD_NAME, writer);
    }));
}

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The test copy is the only library that can be pointed anywhere but the
// maker. Which endpoint a library carries is read from the linker's map of
// it, the list of objects that went in: a search of the library's bytes for
// the local address cannot tell, since an optimised build writes short texts
// into instructions rather than as text.
TEST(PluginUnload, OnlyTheTestCopyCarriesAnEndpointThatCanBePointedElsewhere) {
    const std::string shipped_map = file_text(std::string(QB_PLUGIN_PATH) + ".map");
    const std::string local_map = file_text(std::string(QB_LOCAL_CHECK_PLUGIN_PATH) + ".map");
    ASSERT_FALSE(shipped_map.empty());
    ASSERT_FALSE(local_map.empty());
    EXPECT_NE(shipped_map.find("maker_endpoint.cpp.o"), std::string::npos);
    EXPECT_EQ(shipped_map.find("environment_endpoint.cpp.o"), std::string::npos);
    EXPECT_NE(local_map.find("environment_endpoint.cpp.o"), std::string::npos) << "so the search above would find it";
    EXPECT_EQ(local_map.find("maker_endpoint.cpp.o"), std::string::npos);

    // And nothing of the test copy's endpoint is in the shipped library's
    // bytes, whatever the build made of them.
    const std::string shipped = file_text(QB_PLUGIN_PATH);
    ASSERT_FALSE(shipped.empty());
    for (const char* text :
         {"localhost", "127.0.0.1", testsupport::VERSIONS_URL_VARIABLE, testsupport::CA_FILE_VARIABLE,
          testsupport::TIME_LIMIT_VARIABLE, testsupport::HOLD_PIPE_VARIABLE}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(shipped.find(text), std::string::npos);
    }
}

}  // namespace
}  // namespace qb
