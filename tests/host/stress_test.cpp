// State loads on the main thread while the audio thread processes, takes
// automation and resets: every thread works on the instance at once, as in a
// host that recalls presets during playback. Run under ThreadSanitizer by the
// test command, where any unguarded access between the threads is an error.
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "host/process_fixture.h"
#include "host/state_streams.h"

namespace qb::testhost {
namespace {

std::string preset(int i) {
    return R"({"params":{"mode":{"i32":)" + std::to_string(i % 4) + R"(},"formant":{"bool":)" +
           (i % 3 == 0 ? "true" : "false") + R"(},"engaged":{"bool":)" + (i % 5 == 0 ? "false" : "true") +
           R"(},"mix":{"f32":)" + std::to_string(0.25 * (i % 5)) + R"(},"low_cut":{"f32":)" +
           std::to_string(20 + 23 * (i % 11)) + R"(},"drop":{"i32":)" + std::to_string(i % 8) +
           R"(}},"fields":{"editor-state-v9":"{\"size\":[720,424]}"}})";
}

TEST(Stress, StateLoadsWhileTheAudioThreadProcessesAndResets) {
    FakeHost host;
    PluginInstance p(library(), host);
    ASSERT_TRUE(p.activate(48000.0, 1, 256));
    const auto* state = p.ext<clap_plugin_state_t>(CLAP_EXT_STATE);

    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::atomic<long> faults{0};
    std::thread audio([&] {
        host.set_audio_thread(std::this_thread::get_id());
        if (!p->start_processing(p.get())) ++faults;
        AudioBlock block(2, 256);
        InputEvents automation;
        automation.param_value(0, MIX_ID, 0.5);
        automation.param_mod(64, FINE_ID, 0.1);
        automation.param_value(128, MODE_ID, MODE_LIVE);
        automation.param_value(200, LOW_CUT_ID, 0.3);
        for (long n = 0; !stop.load(); ++n) {
            fill_test_input(block, 2, 256, static_cast<std::uint64_t>(n) * 256);
            if (p->process(p.get(), block.process(n % 5 == 0 ? &automation : nullptr)) == CLAP_PROCESS_ERROR) ++faults;
            for (std::uint32_t c = 0; c < 2; ++c)
                for (float x : block.output(c))
                    if (!std::isfinite(x)) ++faults;
            if (n % 40 == 39) p->reset(p.get());
            ++blocks;
            // A host's audio thread waits for its next period; one that never
            // lets go of the lock would starve the loads.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        p->stop_processing(p.get());
    });
    while (blocks.load() == 0) std::this_thread::yield();

    for (int i = 0; i < 200; ++i) {
        MemoryIn in(framed(preset(i)));
        ASSERT_TRUE(state->load(p.get(), &in.stream)) << i;
        p.pump();
    }
    const long during = blocks.load();
    stop.store(true);
    audio.join();
    p.pump();

    EXPECT_EQ(faults.load(), 0);
    EXPECT_GT(during, 0);
    EXPECT_TRUE(host.off_main_thread_calls().empty());
    // Whatever the audio thread's automation did in between, the last load's
    // values are in place where it did not touch them.
    EXPECT_EQ(host_value(p, DROP_ID), static_cast<double>(199 % 8));
}

}  // namespace
}  // namespace qb::testhost
