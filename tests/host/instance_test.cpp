// One instance: extension lookup, init against hosts that offer more or less,
// null records, and independence of instances.
#include <string>
#include <thread>
#include <vector>

#include "host/host_fixture.h"

namespace qb::testhost {
namespace {

TEST(Instance, OffersExactlyItsExtensions) {
    FakeHost host;
    PluginInstance p(library(), host, /*init=*/false);
    ASSERT_TRUE(p);
    // The GUI table is there right after creation, before init; the timer and
    // descriptor extensions carry the X11 editor window's frames and events.
    for (const char* id : {"clap.audio-ports-config", "clap.audio-ports", "clap.gui", "clap.latency", "clap.params",
                           "clap.remote-controls/2", "clap.render", "clap.state", "clap.tail"})
        EXPECT_NE(p->get_extension(p.get(), id), nullptr) << id;
    for (const char* id : {"clap.timer-support", "clap.posix-fd-support"})
        EXPECT_EQ(p->get_extension(p.get(), id) != nullptr, static_cast<bool>(QB_EDITOR)) << id;
    for (const char* id : {"clap.note-ports", "clap.voice-info", "clap.thread-check", "clap.gui ", "clap.GUI",
                           "clap.remote-controls.draft/2", "clap.audio-ports-config-info/1", "clap.state-context/2",
                           "clap.timer-support ", ""})
        EXPECT_EQ(p->get_extension(p.get(), id), nullptr) << '"' << id << '"';
    EXPECT_EQ(p->get_extension(p.get(), nullptr), nullptr);
    ASSERT_TRUE(p->init(p.get()));
}

TEST(Instance, InitLooksUpTheHostExtensionsInOrder) {
    FakeHost host;
    PluginInstance p(library(), host);
    ASSERT_TRUE(p);
    const std::vector<std::string> expected = {"get_extension(clap.gui)",          "get_extension(clap.latency)",
                                               "get_extension(clap.params)",       "get_extension(clap.voice-info)",
                                               "get_extension(clap.thread-check)", "get_extension(clap.state)"};
    EXPECT_EQ(host.calls(), expected);
}

// Hosts that offer nothing, or offer records full of null functions, or no
// get_extension at all: init still succeeds and the instance runs a whole
// lifecycle, including a latency change, without calling through a null.
TEST(Instance, WorksWithHostsThatOfferLittleOrNothing) {
    HostOptions none;
    none.gui = none.latency = none.params = none.thread_check = none.voice_info = none.state = false;
    HostOptions null_functions;
    null_functions.null_extension_functions = true;
    null_functions.null_host_functions = true;
    HostOptions no_lookup;
    no_lookup.null_get_extension = true;
    no_lookup.null_host_functions = true;

    for (const HostOptions& options : {none, null_functions, no_lookup}) {
        FakeHost host(options);
        AudioThread audio;
        host.set_audio_thread(audio.id());
        PluginInstance p(library(), host);
        ASSERT_TRUE(p);
        ASSERT_TRUE(p.activate(48000.0, 1, 512));
        const auto* latency = p.ext<clap_plugin_latency_t>(CLAP_EXT_LATENCY);
        EXPECT_EQ(latency->get(p.get()), 75u);
        audio.run([&] {
            ASSERT_TRUE(p->start_processing(p.get()));
            InputEvents events;
            events.param_value(0, MODE_ID, MODE_STUDIO);
            AudioBlock block(2, 512);
            p->process(p.get(), block.process(&events));
            for (int i = 0; i < 4; ++i) p->process(p.get(), block.process());
            p->reset(p.get());
            p->stop_processing(p.get());
        });
        p->on_main_thread(p.get());
        p->deactivate(p.get());
        EXPECT_EQ(latency->get(p.get()), 600u);
        EXPECT_EQ(host.count("latency.changed"), 0);
        // The restart is asked of every host that has the function, with or
        // without the latency extension.
        EXPECT_EQ(host.count("request_restart"), options.null_host_functions ? 0 : 1);
    }
}

// A record whose plugin_data is null gets every callback's failure answer.
TEST(Instance, NullRecordsGetFailureAnswers) {
    FakeHost host;
    PluginInstance p(library(), host);
    ASSERT_TRUE(p);
    clap_plugin_t orphan = *p.get();
    orphan.plugin_data = nullptr;
    const clap_plugin_t* o = &orphan;

    EXPECT_FALSE(o->init(o));
    EXPECT_EQ(o->get_extension(o, "clap.latency"), nullptr);
    EXPECT_FALSE(o->activate(o, 48000.0, 1, 512));
    EXPECT_FALSE(o->start_processing(o));
    o->stop_processing(o);
    o->reset(o);
    o->deactivate(o);
    o->on_main_thread(o);
    AudioBlock block(2, 16);
    EXPECT_EQ(o->process(o, block.process()), CLAP_PROCESS_ERROR);
    EXPECT_EQ(p->process(p.get(), nullptr), CLAP_PROCESS_ERROR);
    o->destroy(o);

    // The extension functions, called with the orphan record.
    const auto* ports = p.ext<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    const auto* configs = p.ext<clap_plugin_audio_ports_config_t>(CLAP_EXT_AUDIO_PORTS_CONFIG);
    const auto* latency = p.ext<clap_plugin_latency_t>(CLAP_EXT_LATENCY);
    const auto* tail = p.ext<clap_plugin_tail_t>(CLAP_EXT_TAIL);
    const auto* render = p.ext<clap_plugin_render_t>(CLAP_EXT_RENDER);
    const auto* remote = p.ext<clap_plugin_remote_controls_t>(CLAP_EXT_REMOTE_CONTROLS);
    const auto* gui = p.ext<clap_plugin_gui_t>(CLAP_EXT_GUI);
    clap_audio_port_info_t info{};
    clap_audio_ports_config_t config{};
    clap_remote_controls_page_t page{};
    std::uint32_t w = 0, h = 0;
    EXPECT_EQ(ports->count(o, true), 0u);
    EXPECT_FALSE(ports->get(o, 0, true, &info));
    EXPECT_EQ(configs->count(o), 0u);
    EXPECT_FALSE(configs->get(o, 0, &config));
    EXPECT_FALSE(configs->select(o, 1));
    EXPECT_EQ(latency->get(o), 0u);
    EXPECT_EQ(tail->get(o), 0u);
    EXPECT_FALSE(render->set(o, CLAP_RENDER_OFFLINE));
    EXPECT_EQ(remote->count(o), 0u);
    EXPECT_FALSE(remote->get(o, 0, &page));
    EXPECT_FALSE(gui->is_api_supported(o, "x11", false));
    EXPECT_FALSE(gui->get_size(o, &w, &h));

    // Null out-records on a real instance.
    EXPECT_FALSE(ports->get(p.get(), 0, true, nullptr));
    EXPECT_FALSE(configs->get(p.get(), 0, nullptr));
    EXPECT_FALSE(remote->get(p.get(), 0, nullptr));
    EXPECT_FALSE(gui->get_size(p.get(), nullptr, &h));

    // Calls through a null plug-in pointer.
    EXPECT_EQ(latency->get(nullptr), 0u);
    EXPECT_EQ(ports->count(nullptr, false), 0u);
    p->destroy(nullptr);
}

// CLAP lets a host create an instance on any thread; only init is on the
// main thread. A host without thread-check must find the plug-in treating the
// init thread as its main thread: tasks posted there run at once, tasks from
// elsewhere wait for on_main_thread.
TEST(Instance, TheMainThreadIsTheOneThatInits) {
    HostOptions options;
    options.thread_check = false;
    FakeHost host(options);
    AudioThread audio;
    host.set_audio_thread(audio.id());
    const clap_plugin_factory_t* factory = library().factory();
    const clap_plugin_t* p = nullptr;
    std::thread([&] { p = factory->create_plugin(factory, host.clap(), "pl.tessaloom.quillbend"); }).join();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->init(p));
    host.clear_calls();

    ASSERT_TRUE(p->activate(p, 48000.0, 1, 256));
    EXPECT_EQ(host.calls(), std::vector<std::string>{"latency.changed"});

    audio.run([&] {
        ASSERT_TRUE(p->start_processing(p));
        InputEvents studio;
        studio.param_value(0, MODE_ID, MODE_STUDIO);
        AudioBlock block(2, 256);
        for (int i = 0; i < 4; ++i)
            EXPECT_NE(p->process(p, block.process(i == 0 ? &studio : nullptr)), CLAP_PROCESS_ERROR);
        p->stop_processing(p);
    });
    EXPECT_EQ(host.count("request_restart"), 0);
    EXPECT_GE(host.count("request_callback"), 1);
    p->on_main_thread(p);
    EXPECT_EQ(host.count("request_restart"), 1);
    EXPECT_TRUE(host.off_main_thread_calls().empty());
    p->deactivate(p);
    p->destroy(p);
}

TEST(Instance, InstancesAreIndependent) {
    FakeHost host;
    AudioThread audio;
    host.set_audio_thread(audio.id());
    auto a = std::make_unique<PluginInstance>(library(), host);
    PluginInstance b(library(), host);
    ASSERT_TRUE(*a && b);
    EXPECT_NE(a->get(), b.get());
    EXPECT_NE(a->get()->plugin_data, b->plugin_data);

    // Selecting mono on one leaves the other stereo.
    const auto* configs = b.ext<clap_plugin_audio_ports_config_t>(CLAP_EXT_AUDIO_PORTS_CONFIG);
    const auto* ports = b.ext<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    ASSERT_TRUE(configs->select(a->get(), 1));
    clap_audio_port_info_t info{};
    ASSERT_TRUE(ports->get(b.get(), 0, true, &info));
    EXPECT_EQ(info.channel_count, 2u);

    // Activating one leaves the other's latency alone; destroying it leaves
    // the other running.
    ASSERT_TRUE(a->activate(48000.0, 1, 256));
    const auto* latency = b.ext<clap_plugin_latency_t>(CLAP_EXT_LATENCY);
    EXPECT_EQ(latency->get(a->get()), 75u);
    EXPECT_EQ(latency->get(b.get()), 0u);
    a.reset();
    ASSERT_TRUE(b.activate(44100.0, 1, 256));
    audio.run([&] {
        ASSERT_TRUE(b->start_processing(b.get()));
        AudioBlock block(2, 256);
        EXPECT_NE(b->process(b.get(), block.process()), CLAP_PROCESS_ERROR);
        b->stop_processing(b.get());
    });
    b->deactivate(b.get());
}

}  // namespace
}  // namespace qb::testhost
