// The library's entry, its factory and the descriptor, as a host sees them.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/host_fixture.h"
#include "platform/framework/logger.h"
#include "support/child_process.h"
#include "support/open_files.h"

namespace qb::testhost {
namespace {

namespace fs = std::filesystem;

TEST(Entry, AnswersTheFactoryOnlyForItsExactId) {
    const clap_plugin_entry_t* entry = library().entry();
    ASSERT_TRUE(library().loaded()) << library().error();
    EXPECT_EQ(entry->clap_version.major, 1u);
    EXPECT_EQ(entry->clap_version.minor, 2u);
    EXPECT_EQ(entry->clap_version.revision, 2u);

    EXPECT_NE(entry->get_factory("clap.plugin-factory"), nullptr);
    for (const char* id :
         {"clap.plugin-factory.", "clap.plugin-factor", "CLAP.plugin-factory", "", "clap.preset-discovery-factory/2"})
        EXPECT_EQ(entry->get_factory(id), nullptr) << id;
    EXPECT_EQ(entry->get_factory(nullptr), nullptr);
}

TEST(Factory, OffersOneDescriptorAtOneAddressForTheLifeOfTheLibrary) {
    const clap_plugin_factory_t* f = library().factory();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->get_plugin_count(f), 1u);
    const clap_plugin_descriptor_t* d = f->get_plugin_descriptor(f, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(f->get_plugin_descriptor(f, 0), d);
    EXPECT_EQ(f->get_plugin_descriptor(f, 1), nullptr);
    EXPECT_EQ(f->get_plugin_descriptor(f, 0xffffffffu), nullptr);

    // deinit keeps the descriptor; a new init finds the same one.
    library().entry()->deinit();
    ASSERT_TRUE(library().entry()->init(QB_PLUGIN_PATH));
    EXPECT_EQ(f->get_plugin_descriptor(f, 0), d);
}

TEST(Factory, DescriptorCarriesThePluginsIdentity) {
    const clap_plugin_factory_t* f = library().factory();
    const clap_plugin_descriptor_t* d = f->get_plugin_descriptor(f, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->clap_version.major, 1u);
    EXPECT_EQ(d->clap_version.minor, 2u);
    EXPECT_EQ(d->clap_version.revision, 2u);
    EXPECT_STREQ(d->id, "pl.tessaloom.quillbend");
    EXPECT_STREQ(d->name, "Quillbend");
    EXPECT_STREQ(d->vendor, "Tessaloom");
    EXPECT_STREQ(d->version, "1.0.2");
    EXPECT_STREQ(d->description, "Polyphonic down-tuner (-1..-7 semitones, octave down)");
    ASSERT_NE(d->url, nullptr);
    EXPECT_GT(std::strlen(d->url), 0u);
    EXPECT_STREQ(d->manual_url, d->url);
    EXPECT_STREQ(d->support_url, d->url);

    const char* const expected[] = {"audio-effect", "pitch-shifter", "stereo", "mono"};
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(d->features[i], expected[i]);
    EXPECT_EQ(d->features[4], nullptr);
}

TEST(Factory, CreatesOnlyForTheExactIdAndAHost) {
    const clap_plugin_factory_t* f = library().factory();
    FakeHost host;
    for (const char* id : {"PL.TESSALOOM.QUILLBEND", "pl.tessaloom.quillbend ", "pl.tessaloom.quillben", "pl.tessaloom",
                           "", " pl.tessaloom.quillbend"})
        EXPECT_EQ(f->create_plugin(f, host.clap(), id), nullptr) << '"' << id << '"';
    EXPECT_EQ(f->create_plugin(f, host.clap(), nullptr), nullptr);
    EXPECT_EQ(f->create_plugin(f, nullptr, "pl.tessaloom.quillbend"), nullptr);

    const clap_plugin_t* p = f->create_plugin(f, host.clap(), "pl.tessaloom.quillbend");
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->plugin_data, nullptr);
    p->destroy(p);
}

TEST(Factory, EachInstanceHasItsOwnEqualDescriptor) {
    const clap_plugin_factory_t* f = library().factory();
    const clap_plugin_descriptor_t* shared = f->get_plugin_descriptor(f, 0);
    FakeHost host;
    PluginInstance a(library(), host), b(library(), host);
    ASSERT_TRUE(a && b);
    for (const clap_plugin_t* p : {a.get(), b.get()}) {
        const clap_plugin_descriptor_t* own = p->desc;
        ASSERT_NE(own, nullptr);
        EXPECT_NE(own, shared);
        EXPECT_NE(own->id, shared->id);
        EXPECT_STREQ(own->id, shared->id);
        EXPECT_STREQ(own->name, shared->name);
        EXPECT_STREQ(own->vendor, shared->vendor);
        EXPECT_STREQ(own->url, shared->url);
        EXPECT_STREQ(own->version, shared->version);
        EXPECT_STREQ(own->description, shared->description);
        for (int i = 0; i < 5; ++i) {
            if (!shared->features[i]) {
                EXPECT_EQ(own->features[i], nullptr);
                break;
            }
            EXPECT_STREQ(own->features[i], shared->features[i]);
        }
    }
    EXPECT_NE(a->desc, b->desc);
}

TEST(Library, LoadsAndUnloadsRepeatedlyWithInstancesInBetween) {
    // Each cycle is a fresh handle on the library; instances live and die
    // inside it, activated and processing, so anything left behind at unload
    // (a thread, a registration, a leak) shows up under the sanitizers.
    for (int cycle = 0; cycle < 4; ++cycle) {
        PluginLibrary lib(QB_PLUGIN_PATH);
        ASSERT_TRUE(lib.loaded()) << lib.error();
        FakeHost host;
        AudioThread audio;
        host.set_audio_thread(audio.id());
        {
            PluginInstance a(lib, host), b(lib, host);
            ASSERT_TRUE(a && b);
            ASSERT_TRUE(a.activate(48000.0, 1, 256));
            audio.run([&] {
                ASSERT_TRUE(a->start_processing(a.get()));
                AudioBlock block(2, 256);
                a->process(a.get(), block.process());
                a->stop_processing(a.get());
            });
            a->deactivate(a.get());
        }
        PluginInstance c(lib, host);
        ASSERT_TRUE(c);
    }
}

// A host scans every plug-in it finds at start-up: loading this one, setting
// it up and making an instance must not map the libraries that only a request
// (libcurl and the forty it brings) or a window (Xlib, libepoxy) needs into
// the host.
TEST(Library, LoadingMapsNoLibraryThatOnlyTheEditorOrTheUpdateCheckNeeds) {
    EXPECT_TRUE(test::passes_in_child([] {
        PluginLibrary lib(QB_PLUGIN_PATH);
        ASSERT_TRUE(lib.loaded()) << lib.error();
        FakeHost host;
        PluginInstance instance(lib, host);
        ASSERT_TRUE(instance);
        ASSERT_TRUE(instance.activate(48000.0, 1, 256));
        std::ifstream maps("/proc/self/maps");
        for (std::string line; std::getline(maps, line);)
            for (const char* name : {"/libcurl", "/libX11", "/libepoxy"})
                EXPECT_EQ(line.find(name), std::string::npos) << line;
    }));
}

TEST(Library, LoadingAndUnloadingManyTimesWithALogFileLeavesNoFileOpen) {
    const fs::path log_file = fs::temp_directory_path() / ("qb-entry-log-" + std::to_string(::getpid()) + ".txt");
    fs::remove(log_file);
    ::setenv(fw::LOG_FILE_ENV, log_file.c_str(), 1);
    // A library still loaded by an earlier test of this program set its logger
    // up without the variable; the cycles below then nest inside that set-up.
    void* earlier = dlopen(QB_PLUGIN_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (earlier) dlclose(earlier);

    const int before = testsupport::open_descriptor_count();
    for (int cycle = 0; cycle < 300; ++cycle) {
        PluginLibrary lib(QB_PLUGIN_PATH);
        ASSERT_TRUE(lib.loaded()) << lib.error();
        // A wrapper in the same process may set the library up once more.
        ASSERT_TRUE(lib.entry()->init(QB_PLUGIN_PATH));
        lib.entry()->deinit();
        // init and deinit may come again on the loaded library.
        lib.entry()->deinit();
        ASSERT_TRUE(lib.entry()->init(QB_PLUGIN_PATH));
    }
    EXPECT_EQ(testsupport::open_descriptor_count(), before);
    if (!earlier) {
        EXPECT_TRUE(fs::exists(log_file)) << "the logger never opened its file";
    }
    ::unsetenv(fw::LOG_FILE_ENV);
    fs::remove(log_file);
}

}  // namespace
}  // namespace qb::testhost
