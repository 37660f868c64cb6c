// Applying a state inside one instance: the load the editor side can request,
// applied at once or handed to the audio thread, and the editor's fixed size.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/clap_wrapper.h"
#include "host/gui.h"
#include "host/state.h"

using namespace qb;
using namespace std::chrono_literals;

namespace {

// A host that offers "clap.params" and "clap.gui" and records what it is asked.
struct RecordingHost {
    clap_host_t host{};
    clap_host_params_t params{};
    clap_host_gui_t gui{};
    std::mutex mutex;
    std::vector<std::string> calls;

    RecordingHost() {
        host.clap_version = CLAP_VERSION_INIT;
        host.host_data = this;
        host.name = host.vendor = host.url = host.version = "";
        host.get_extension = [](const clap_host_t* h, const char* id) -> const void* {
            auto& self = *static_cast<RecordingHost*>(h->host_data);
            if (std::string(id) == CLAP_EXT_PARAMS) return &self.params;
            if (std::string(id) == CLAP_EXT_GUI) return &self.gui;
            return nullptr;
        };
        host.request_restart = host.request_process = [](const clap_host_t*) {};
        host.request_callback = [](const clap_host_t* h) { record(h, "request_callback"); };
        params.rescan = [](const clap_host_t* h, clap_param_rescan_flags flags) {
            record(h, "params.rescan(" + std::to_string(flags) + ")");
        };
        gui.request_resize = [](const clap_host_t* h, std::uint32_t w, std::uint32_t hh) {
            record(h, "gui.request_resize(" + std::to_string(w) + "," + std::to_string(hh) + ")");
            return true;
        };
    }
    static void record(const clap_host_t* h, std::string call) {
        auto& self = *static_cast<RecordingHost*>(h->host_data);
        std::lock_guard lock(self.mutex);
        self.calls.push_back(std::move(call));
    }
    int count(const std::string& call) {
        std::lock_guard lock(mutex);
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }
};

struct StateApply : ::testing::Test {
    void SetUp() override {
        wrapper = ClapWrapper::create(&host.host);
        ASSERT_TRUE(wrapper->clap()->init(wrapper->clap()));
    }
    void TearDown() override { wrapper->clap()->destroy(wrapper->clap()); }

    static SavedState hq_state() {
        return parse_state_json(R"({"params":{"mode":{"i32":3}},"fields":{"editor-state-v9":"{\"size\":[800,500]}"}})")
            .value();
    }

    RecordingHost host;
    std::shared_ptr<ClapWrapper> wrapper;
};

TEST_F(StateApply, EditorLoadWhileNotProcessingIsAppliedAtOnce) {
    set_state_from_editor(*wrapper, hq_state());
    EXPECT_EQ(wrapper->params->mode.index(), 3);
    EXPECT_EQ(wrapper->params->editor_state->width(), 720u) << "the editor keeps its one size";
    EXPECT_EQ(host.count("params.rescan(1)"), 1);
}

TEST_F(StateApply, EditorLoadWhileProcessingIsAppliedByTheAudioThread) {
    ASSERT_TRUE(wrapper->clap()->activate(wrapper->clap(), 48000.0, 1, 512));
    wrapper->stream.processing.store(true);

    std::atomic<bool> stop{false};
    std::atomic<int> applied_on_audio{0};
    std::thread audio([&] {
        while (!stop.load()) {
            const int before = wrapper->params->mode.index();
            take_state_from_editor(*wrapper);
            if (before != wrapper->params->mode.index()) applied_on_audio.fetch_add(1);
            std::this_thread::sleep_for(1ms);
        }
    });
    set_state_from_editor(*wrapper, hq_state());
    // The rescan is asked for only once the audio thread handed the state back.
    EXPECT_EQ(host.count("params.rescan(1)"), 1);
    stop.store(true);
    audio.join();
    // Counted by the audio thread after its take returned, so read after join.
    EXPECT_EQ(applied_on_audio.load(), 1);
    EXPECT_EQ(wrapper->params->mode.index(), 3);
    EXPECT_EQ(wrapper->latency.current_latency(), 8192u);
}

TEST_F(StateApply, EditorLoadFallsBackToTheCallerWhenProcessingStops) {
    wrapper->stream.processing.store(true);
    std::thread host_thread([&] {
        // Processing stops only once the state is on offer, so the caller
        // has to notice it while it waits, however late either thread runs.
        bool offered = false;
        while (!offered) {
            // Looked at and refused, so it stays on offer.
            wrapper->queues.state_channel.try_take([&](const PreparedState&) {
                offered = true;
                return false;
            });
            if (!offered) std::this_thread::sleep_for(1ms);
        }
        wrapper->stream.processing.store(false);
    });
    set_state_from_editor(*wrapper, hq_state());  // nobody takes the offer
    host_thread.join();
    EXPECT_EQ(wrapper->params->mode.index(), 3);
    EXPECT_EQ(host.count("params.rescan(1)"), 1);
}

// The editor has one size: a state that holds another changes nothing the
// host sees of the window, open or not.
TEST_F(StateApply, ALoadedEditorSizeAsksForNoResize) {
    if (!QB_EDITOR) GTEST_SKIP() << "a build without the editor never opens a window";
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "window open" : "no window");
        if (open) {
            // The host glue only asks whether a window is open, so a token
            // stands in for one.
            static int window;
            std::lock_guard lock(wrapper->editor_link.editor_window_lock);
            wrapper->editor_link.editor_window = std::shared_ptr<fw::EditorWindow>(
                std::shared_ptr<void>(), reinterpret_cast<fw::EditorWindow*>(&window));
        }
        EXPECT_TRUE(apply_state(*wrapper, hq_state()));
        EXPECT_EQ(editor_size(*wrapper), (std::pair<std::uint32_t, std::uint32_t>{720, 424}));
        for (const std::string& call : host.calls) EXPECT_EQ(call.find("request_resize"), std::string::npos) << call;
    }
    std::lock_guard lock(wrapper->editor_link.editor_window_lock);
    wrapper->editor_link.editor_window.reset();
}

}  // namespace
