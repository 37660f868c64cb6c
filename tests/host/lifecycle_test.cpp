// Activation, processing state, reset and the main-thread tasks that carry
// latency changes and value changes back to the host.
#include <xmmintrin.h>

#include <cmath>
#include <limits>
#include <vector>

#include "host/host_fixture.h"
#include "host/state_streams.h"
#include "support/allocation_counter.h"

namespace qb::testhost {
namespace {

constexpr unsigned FTZ_BIT = 0x8000;
constexpr unsigned DAZ_BIT = 0x0040;
// The low six bits are sticky exception flags that any arithmetic may raise;
// the rest is the control state the plug-in must hand back untouched.
constexpr unsigned CONTROL_BITS = ~0x3fu;

unsigned control_word() { return _mm_getcsr() & CONTROL_BITS; }

// An instance with its host and audio thread, activated at 48 kHz.
struct Rig {
    explicit Rig(HostOptions options = {}) : host(options) {
        host.set_audio_thread(audio.id());
        plugin = std::make_unique<PluginInstance>(library(), host);
        latency = plugin->ext<clap_plugin_latency_t>(CLAP_EXT_LATENCY);
    }
    const clap_plugin_t* p() const { return plugin->get(); }
    std::uint32_t current_latency() const { return latency->get(p()); }

    // Processes blocks on the audio thread; the events go with the first.
    void process(const InputEvents* events, int blocks = 1, std::uint32_t frames = 256) {
        audio.run([&] {
            AudioBlock block(2, frames);
            for (int i = 0; i < blocks; ++i)
                EXPECT_NE(p()->process(p(), block.process(i == 0 ? events : nullptr)), CLAP_PROCESS_ERROR);
        });
    }
    // Switches to Studio and processes past the 5 ms mode fade, which
    // changes the latency from 75 to 600 samples at 48 kHz.
    void switch_to_studio() {
        InputEvents events;
        events.param_value(0, MODE_ID, MODE_STUDIO);
        process(&events, 4);
    }
    void start() {
        audio.run([&] { ASSERT_TRUE(p()->start_processing(p())); });
    }
    void stop() {
        audio.run([&] { p()->stop_processing(p()); });
    }
    // Activated at 48 kHz and processing, with the host's record cleared.
    void run() {
        ASSERT_TRUE(plugin->activate(48000.0, 1, 256));
        start();
        host.clear_calls();
    }

    FakeHost host;
    AudioThread audio;
    std::unique_ptr<PluginInstance> plugin;
    const clap_plugin_latency_t* latency = nullptr;
};

TEST(Activation, FirstActivationAnnouncesTheLatencyBeforeReturning) {
    for (bool thread_check : {true, false}) {
        HostOptions options;
        options.thread_check = thread_check;  // without it the creating thread counts as main
        Rig rig(options);
        rig.host.clear_calls();
        ASSERT_TRUE(rig.plugin->activate(48000.0, 32, 512));
        EXPECT_EQ(rig.current_latency(), 75u);
        EXPECT_EQ(rig.host.calls(), std::vector<std::string>{"latency.changed"});
        EXPECT_FALSE(rig.host.take_callback_request());
    }
}

TEST(Activation, AnnouncesOnlyWhenTheLatencyChanges) {
    Rig rig;
    ASSERT_TRUE(rig.plugin->activate(48000.0, 1, 512));
    rig.p()->deactivate(rig.p());
    rig.host.clear_calls();

    ASSERT_TRUE(rig.plugin->activate(48000.0, 1, 1024));  // same rate, same mode
    EXPECT_TRUE(rig.host.calls().empty());
    rig.p()->deactivate(rig.p());

    ASSERT_TRUE(rig.plugin->activate(96000.0, 1, 512));  // Classic at 96 kHz: 3 + 144
    EXPECT_EQ(rig.current_latency(), 147u);
    EXPECT_EQ(rig.host.calls(), std::vector<std::string>{"latency.changed"});
}

TEST(Activation, RefusesUnusableSampleRatesAndKeepsTheInstanceAsItWas) {
    // Below 8 kHz the fixed filters no longer hold (at 1 Hz the output was NaN).
    // clang-format off
    const double refused[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), 0.0, -0.0, -48000.0, 1.0, 500.0, 4000.0,
                              std::nextafter(8000.0, 0.0), 768000.5, 1e12};
    // clang-format on
    // A fresh instance stays unactivated: no latency, and process refuses.
    Rig fresh;
    for (double rate : refused) EXPECT_FALSE(fresh.plugin->activate(rate, 1, 256)) << rate;
    EXPECT_EQ(fresh.current_latency(), 0u);
    EXPECT_TRUE(fresh.host.calls().size() == 6u);  // only init's lookups
    fresh.audio.run([&] {
        AudioBlock block(2, 64);
        EXPECT_EQ(fresh.p()->process(fresh.p(), block.process()), CLAP_PROCESS_ERROR);
    });

    // An activated instance keeps its stream settings and latency.
    Rig active;
    ASSERT_TRUE(active.plugin->activate(44100.0, 1, 256));
    const std::uint32_t before = active.current_latency();
    active.p()->deactivate(active.p());
    active.host.clear_calls();
    for (double rate : refused) EXPECT_FALSE(active.plugin->activate(rate, 1, 256)) << rate;
    EXPECT_EQ(active.current_latency(), before);
    EXPECT_TRUE(active.host.calls().empty());
    active.start();
    active.process(nullptr);

    // The edges of the accepted range; at the bottom the plug-in runs and
    // its output stays finite.
    Rig top;
    EXPECT_TRUE(top.plugin->activate(768000.0, 1, 64));
    Rig bottom;
    ASSERT_TRUE(bottom.plugin->activate(8000.0, 1, 64));
    EXPECT_EQ(bottom.current_latency(), 15u);  // Classic: 3 + 0.0015 x 8000
    bottom.start();
    bottom.audio.run([&] {
        AudioBlock block(2, 64);
        for (int i = 0; i < 200; ++i) {
            for (std::uint32_t c = 0; c < 2; ++c)
                for (std::uint32_t k = 0; k < 64; ++k) block.input(c)[k] = (i * 64 + k) % 2000 == 0 ? 0.9f : 0.0f;
            ASSERT_NE(bottom.p()->process(bottom.p(), block.process()), CLAP_PROCESS_ERROR);
            for (std::uint32_t c = 0; c < 2; ++c)
                for (float x : block.output(c)) ASSERT_TRUE(std::isfinite(x));
        }
    });
}

// An activation that runs out of memory answers false and leaves the
// instance as the last good activation left it; it is not left half-way
// "activating", where a later latency change would be announced with
// latency.changed, which CLAP allows only inside activate.
TEST(Activation, OutOfMemoryLeavesTheLastActivationInPlace) {
    Rig rig;
    ASSERT_TRUE(rig.plugin->activate(48000.0, 1, 256));
    rig.p()->deactivate(rig.p());
    rig.host.clear_calls();
    {
        testsupport::OutOfMemory no_memory;
        EXPECT_FALSE(rig.plugin->activate(96000.0, 1, 256));
    }
    EXPECT_EQ(rig.current_latency(), 75u);
    EXPECT_TRUE(rig.host.calls().empty());

    // A load while inactive still finds the 48 kHz settings; its latency
    // change waits for the next activation.
    MemoryIn in(framed(R"({"params":{"mode":{"i32":3}},"fields":{}})"));
    ASSERT_TRUE(rig.plugin->ext<clap_plugin_state_t>(CLAP_EXT_STATE)->load(rig.p(), &in.stream));
    EXPECT_EQ(rig.current_latency(), 8192u);
    EXPECT_TRUE(rig.host.calls().empty());
    ASSERT_TRUE(rig.plugin->activate(48000.0, 1, 256));
    EXPECT_EQ(rig.host.calls(), std::vector<std::string>{"latency.changed"});
    rig.start();
    rig.process(nullptr, 2);
    rig.stop();
}

// Every host has request_restart, so a host without "clap.latency" is asked
// to restart too; only latency.changed needs the extension.
TEST(Latency, AChangeWhileActiveAsksForARestartProcessingOrNot) {
    for (const bool latency_extension : {true, false}) {
        SCOPED_TRACE(latency_extension ? "host offers clap.latency" : "host without clap.latency");
        HostOptions options;
        options.latency = latency_extension;
        Rig rig(options);
        ASSERT_TRUE(rig.plugin->activate(48000.0, 1, 256));
        rig.start();
        rig.host.clear_calls();

        rig.switch_to_studio();
        EXPECT_EQ(rig.current_latency(), 600u);
        // Posted from the audio thread: queued, with a callback request, and
        // nothing announced before the host's main thread drains the queue.
        EXPECT_GE(rig.host.count("request_callback"), 1);
        EXPECT_EQ(rig.host.count("request_restart"), 0);
        EXPECT_EQ(rig.host.count("latency.changed"), 0);

        // Active but no longer processing: still a restart, never latency.changed.
        rig.stop();
        ASSERT_TRUE(rig.plugin->pump());
        EXPECT_EQ(rig.host.count("request_restart"), 1);
        EXPECT_EQ(rig.host.count("latency.changed"), 0);
        EXPECT_TRUE(rig.host.off_main_thread_calls().empty());

        // The host restarts: the new latency is read during the new
        // activation, and told with latency.changed only where it can be.
        rig.p()->deactivate(rig.p());
        rig.host.clear_calls();
        ASSERT_TRUE(rig.plugin->activate(48000.0, 1, 256));
        EXPECT_EQ(rig.current_latency(), 600u);
        EXPECT_EQ(rig.host.count("latency.changed"), latency_extension ? 1 : 0);
        EXPECT_EQ(rig.host.count("request_restart"), 0);

        // Settled by that activation: a later restart has nothing to ask for.
        rig.start();
        rig.process(nullptr, 2);
        rig.stop();
        rig.plugin->pump();
        EXPECT_EQ(rig.host.count("request_restart"), 0);
    }
}

// A host that restarts the plug-in for a latency change must hear the new
// figure from the restart's activation, although the stored latency already
// equals it by then; otherwise it keeps compensating the old one.
TEST(Latency, TheRestartForAChangeAnnouncesTheNewLatency) {
    struct Case {
        const char* change;
        std::uint32_t latency;
    };
    const Case cases[] = {{"mode switch while processing", 600u}, {"state load while active", 8192u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        Rig rig;
        rig.run();
        if (c.latency == 600u) {
            rig.switch_to_studio();
            ASSERT_TRUE(rig.plugin->pump());
        } else {
            MemoryIn in(framed(R"({"params":{"mode":{"i32":3}},"fields":{}})"));
            ASSERT_TRUE(rig.plugin->ext<clap_plugin_state_t>(CLAP_EXT_STATE)->load(rig.p(), &in.stream));
        }
        EXPECT_EQ(rig.host.count("request_restart"), 1);
        EXPECT_EQ(rig.host.count("latency.changed"), 0);

        // The restart, with the queue drained in between as a host may.
        rig.stop();
        rig.p()->deactivate(rig.p());
        rig.p()->on_main_thread(rig.p());
        rig.host.clear_calls();
        ASSERT_TRUE(rig.plugin->activate(48000.0, 1, 256));
        EXPECT_EQ(rig.current_latency(), c.latency);
        EXPECT_EQ(rig.host.calls(), std::vector<std::string>{"latency.changed"});

        // Announced once: a later restart has nothing to tell.
        rig.p()->deactivate(rig.p());
        rig.host.clear_calls();
        ASSERT_TRUE(rig.plugin->activate(48000.0, 1, 256));
        EXPECT_TRUE(rig.host.calls().empty());
    }
}

// A switch between modes of equal latency (Classic and Live) tells the host nothing.
TEST(Latency, ASwitchThatKeepsTheLatencyAsksForNothing) {
    Rig rig;
    rig.run();
    InputEvents live;
    live.param_value(0, MODE_ID, MODE_LIVE);
    rig.process(&live, 4);
    EXPECT_EQ(rig.current_latency(), 75u);
    EXPECT_EQ(rig.host.count("request_callback"), 1);  // the value change's own task
    ASSERT_TRUE(rig.plugin->pump());
    EXPECT_EQ(rig.host.count("request_restart"), 0);
    EXPECT_EQ(rig.host.count("latency.changed"), 0);
    rig.stop();
}

TEST(Latency, AChangeFoundWhileInactiveWaitsForTheNextActivation) {
    Rig rig;
    ASSERT_TRUE(rig.plugin->activate(48000.0, 1, 256));
    rig.start();
    rig.switch_to_studio();
    rig.stop();
    rig.p()->deactivate(rig.p());
    rig.host.clear_calls();

    // The host drains the queue only after deactivating: nothing may be
    // announced now, neither a restart nor latency.changed.
    rig.p()->on_main_thread(rig.p());
    EXPECT_EQ(rig.host.count("request_restart"), 0);
    EXPECT_EQ(rig.host.count("latency.changed"), 0);

    // The next activation reports it, although its latency equals the stored one.
    ASSERT_TRUE(rig.plugin->activate(48000.0, 1, 256));
    EXPECT_EQ(rig.current_latency(), 600u);
    EXPECT_EQ(rig.host.count("latency.changed"), 1);
    EXPECT_EQ(rig.host.count("request_restart"), 0);

    // And only once.
    rig.p()->deactivate(rig.p());
    ASSERT_TRUE(rig.plugin->activate(48000.0, 1, 256));
    EXPECT_EQ(rig.host.count("latency.changed"), 1);
}

TEST(TaskQueue, AFullQueueDropsTasksButNeverALatencyChange) {
    Rig rig;
    ASSERT_TRUE(rig.plugin->activate(48000.0, 1, 256));
    rig.start();
    rig.host.clear_calls();

    // 4096 value changes from the audio thread fill the queue exactly; each
    // asks for a callback.
    InputEvents fill;
    for (int i = 0; i < 4096; ++i) fill.param_value(0, MIX_ID, (i % 2) ? 0.75 : 0.25);
    rig.process(&fill);
    EXPECT_EQ(rig.host.count("request_callback"), 4096);

    // A further change is dropped without a callback request. The latency
    // task of a mode switch finds no room either, but its change is kept and
    // asks for the drain that will deliver it.
    InputEvents more;
    more.param_value(0, MIX_ID, 0.5);
    rig.process(&more);
    EXPECT_EQ(rig.host.count("request_callback"), 4096);
    rig.switch_to_studio();
    EXPECT_EQ(rig.current_latency(), 600u);
    EXPECT_EQ(rig.host.count("request_callback"), 4097);
    EXPECT_EQ(rig.host.count("request_restart"), 0);

    // One drain runs every queued task and then delivers the latency change.
    // With no editor window open the value changes reach nobody.
    rig.host.clear_calls();
    rig.p()->on_main_thread(rig.p());
    EXPECT_EQ(rig.host.calls(), std::vector<std::string>{"request_restart"});
    rig.p()->on_main_thread(rig.p());  // an empty queue: nothing more
    EXPECT_EQ(rig.host.count("request_restart"), 1);

    // The queue has room again.
    InputEvents again;
    again.param_value(0, MIX_ID, 0.125);
    rig.process(&again);
    EXPECT_EQ(rig.host.count("request_callback"), 1);
    rig.stop();
}

TEST(Processing, StartWithEngagedOffGivesTheDrySignalAtOnce) {
    Rig rig;
    ASSERT_TRUE(rig.plugin->activate(48000.0, 1, 512));
    const auto* params = rig.plugin->ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    InputEvents off;
    off.param_value(0, ENGAGED_ID, 0.0);
    params->flush(rig.p(), off.clap(), nullptr);

    rig.audio.run([&] {
        ASSERT_TRUE(rig.p()->start_processing(rig.p()));
        AudioBlock block(2, 512);
        for (std::uint32_t i = 0; i < 512; ++i) {
            block.input(0)[i] = std::sin(0.05f * static_cast<float>(i));
            block.input(1)[i] = 0.5f * std::cos(0.03f * static_cast<float>(i));
        }
        const std::vector<float> in0 = block.input(0), in1 = block.input(1);
        ASSERT_EQ(rig.p()->process(rig.p(), block.process()), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
        // Classic at 48 kHz: the routed input, 75 samples late, with no ramp.
        for (std::uint32_t i = 0; i + 75 < 512; ++i) {
            ASSERT_EQ(block.output(0)[i + 75], in0[i]) << i;
            ASSERT_EQ(block.output(1)[i + 75], in1[i]) << i;
        }
        rig.p()->stop_processing(rig.p());
    });
}

// The reset and the start of processing run with flush-to-zero on and leave
// the host's control register exactly as they found it.
TEST(Processing, FlushToZeroIsRestoredExactly) {
    Rig rig;
    ASSERT_TRUE(rig.plugin->activate(48000.0, 1, 64));
    for (unsigned host_bits : {0u, FTZ_BIT, DAZ_BIT, FTZ_BIT | DAZ_BIT}) {
        rig.audio.run([&] {
            const unsigned saved = _mm_getcsr();
            _mm_setcsr((saved & ~(FTZ_BIT | DAZ_BIT)) | host_bits);
            const unsigned before = control_word();
            ASSERT_TRUE(rig.p()->start_processing(rig.p()));
            EXPECT_EQ(control_word(), before);
            rig.p()->reset(rig.p());
            EXPECT_EQ(control_word(), before);
            AudioBlock block(2, 64);
            rig.p()->process(rig.p(), block.process());
            EXPECT_EQ(control_word(), before);
            rig.p()->stop_processing(rig.p());
            _mm_setcsr(saved);
        });
    }
}

TEST(Processing, StopAndResetLeaveTheInstanceUsable) {
    Rig rig;
    ASSERT_TRUE(rig.plugin->activate(48000.0, 1, 256));
    for (int round = 0; round < 3; ++round) {
        rig.start();
        rig.process(nullptr, 2);
        rig.audio.run([&] { rig.p()->reset(rig.p()); });
        rig.process(nullptr, 1);
        rig.stop();
    }
    rig.p()->deactivate(rig.p());
}

}  // namespace
}  // namespace qb::testhost
