// clap_plugin.process runs on the host's audio thread: applying host events,
// processing every sub-block, reporting a latency change and sending editor
// gestures back must not touch the heap.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "host/clap_wrapper.h"
#include "host/param_events.h"
#include "host/state.h"
#include "support/allocation_counter.h"
#include "support/param_ids.h"

using namespace qb;
using namespace qb::testsupport;

namespace {

struct QuietHost {
    QuietHost() {
        host.clap_version = CLAP_VERSION_INIT;
        host.host_data = this;
        host.name = host.vendor = host.url = host.version = "";
        host.get_extension = [](const clap_host_t*, const char*) -> const void* { return nullptr; };
        host.request_restart = host.request_process = host.request_callback = [](const clap_host_t*) {};
    }
    clap_host_t host{};
};

// A fixed array of events, sorted by time, as a host hands them over. Each
// event keeps a slot of its own, since the list hands out pointers to them.
struct Events {
    std::array<clap_event_param_value_t, 8> values{};
    std::array<clap_event_param_mod_t, 2> mods{};
    std::array<const clap_event_header_t*, 10> order{};
    std::uint32_t count = 0;
    std::uint32_t value_count = 0;
    std::uint32_t mod_count = 0;
    clap_input_events_t list{};

    Events() {
        list.ctx = this;
        list.size = [](const clap_input_events_t* l) { return static_cast<const Events*>(l->ctx)->count; };
        list.get = [](const clap_input_events_t* l, std::uint32_t i) {
            return static_cast<const Events*>(l->ctx)->order[i];
        };
    }
    void value(std::uint32_t time, clap_id id, double v) {
        add(values.at(value_count++), CLAP_EVENT_PARAM_VALUE, time, id).value = v;
    }
    void mod(std::uint32_t time, clap_id id, double amount) {
        add(mods.at(mod_count++), CLAP_EVENT_PARAM_MOD, time, id).amount = amount;
    }

  private:
    // Value and modulation events share every field but the last.
    template <typename Event>
    Event& add(Event& e, std::uint16_t type, std::uint32_t time, clap_id id) {
        e = Event{};
        e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
        e.param_id = id;
        e.note_id = -1;
        e.port_index = e.channel = e.key = -1;
        order[count++] = &e.header;
        return e;
    }
};

// Keeps the pushed events in a buffer sized up front.
struct Sink {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(1 << 16);
    std::size_t used = 0;
    clap_output_events_t list{this, [](const clap_output_events_t* l, const clap_event_header_t* e) {
                                  auto* self = static_cast<Sink*>(l->ctx);
                                  if (self->used + e->size > self->bytes.size()) return false;
                                  std::memcpy(self->bytes.data() + self->used, e, e->size);
                                  self->used += e->size;
                                  return true;
                              }};
};

// An instance activated at 48 kHz and processing, set down again at the end.
struct Processing {
    Processing(QuietHost& host, std::uint32_t max_frames)
        : wrapper(ClapWrapper::create(&host.host)), plugin(wrapper->clap()) {
        EXPECT_TRUE(plugin->init(plugin));
        EXPECT_TRUE(plugin->activate(plugin, 48000.0, 1, max_frames));
        EXPECT_TRUE(plugin->start_processing(plugin));
    }
    ~Processing() {
        plugin->stop_processing(plugin);
        plugin->deactivate(plugin);
        plugin->on_main_thread(plugin);
        plugin->destroy(plugin);
    }
    std::shared_ptr<ClapWrapper> wrapper;
    const clap_plugin_t* plugin;
};

}  // namespace

TEST(Realtime, ProcessWithEventsModeSwitchesAndGesturesAllocatesNothing) {
    QuietHost host;
    Processing instance(host, 512);
    const auto& wrapper = instance.wrapper;
    const clap_plugin_t* plugin = instance.plugin;

    std::vector<float> l(512, 0.0f), r(512, 0.0f);
    float* channels[2] = {l.data(), r.data()};
    clap_audio_buffer_t audio{channels, nullptr, 2, 0, 0};
    Sink sink;
    Events events[4];
    // Mode switches (with their latency reports), automation, modulation.
    for (int i = 0; i < 4; ++i) {
        events[i].value(0, MODE_ID, static_cast<double>(i));
        events[i].value(64, DROP_ID, static_cast<double>(i + 3));
        events[i].value(100, MIX_ID, 0.25 * i);
        events[i].mod(100, FINE_ID, 0.1);
        events[i].value(300, LOW_CUT_ID, 0.5);
        events[i].value(700, FINE_ID, 0.6);  // past the block's end
    }

    std::size_t sent = 0;
    qb::testsupport::allocations = 0;
    qb::testsupport::allocations_armed = true;
    for (int block = 0; block < 4 * 120; ++block) {
        for (std::size_t n = 0; n < l.size(); ++n) {
            l[n] = static_cast<float>((block * 512 + static_cast<int>(n)) % 97) / 97.0f - 0.5f;
            r[n] = -l[n];
        }
        // An editor gesture now and then, as the editor would queue it.
        if (block % 50 == 0) {
            queue_gesture_event(*wrapper, {GestureKind::GestureBegin, MIX_ID, 0.0});
            queue_gesture_event(*wrapper, {GestureKind::GestureValue, MIX_ID, 0.5});
            queue_gesture_event(*wrapper, {GestureKind::GestureEnd, MIX_ID, 0.0});
        }
        clap_process_t proc{};
        proc.frames_count = 512;
        proc.audio_inputs = proc.audio_outputs = &audio;
        proc.audio_inputs_count = proc.audio_outputs_count = 1;
        const bool with_events = block % 120 == 0;
        proc.in_events = with_events ? &events[block / 120].list : nullptr;
        proc.out_events = &sink.list;
        sink.used = 0;
        ASSERT_NE(plugin->process(plugin, &proc), CLAP_PROCESS_ERROR);
        sent += sink.used;
    }
    qb::testsupport::allocations_armed = false;
    EXPECT_EQ(qb::testsupport::allocations.load(), 0);
    EXPECT_EQ(wrapper->params->mode.index(), 3);
    EXPECT_EQ(wrapper->latency.current_latency(), 8192u);
    EXPECT_EQ(sent, 10u * (20u + 56u + 20u));  // ten gesture triplets
}

// A state that the editor side hands over while the host processes is
// applied by the audio thread at the end of a process call: the values, the
// engine exchange, the latency report. The engines are built on the editor's
// side and the replaced ones go back there, so the audio thread neither
// allocates nor frees.
TEST(Realtime, AStateHandedToTheAudioThreadTouchesNoHeapThere) {
    QuietHost host;
    Processing instance(host, 256);
    const auto& wrapper = instance.wrapper;
    const clap_plugin_t* plugin = instance.plugin;

    std::vector<float> l(256, 0.1f), r(256, -0.1f);
    float* channels[2] = {l.data(), r.data()};
    clap_audio_buffer_t audio{channels, nullptr, 2, 0, 0};
    clap_process_t proc{};
    proc.frames_count = 256;
    proc.audio_inputs = proc.audio_outputs = &audio;
    proc.audio_inputs_count = proc.audio_outputs_count = 1;

    SavedState hq = parse_state_json(R"({"params":{"mode":{"i32":3},"formant":{"bool":true}},"fields":{}})").value();
    std::atomic<bool> handed_over{false};
    std::thread editor([&] {
        set_state_from_editor(*wrapper, std::move(hq));
        handed_over.store(true);
    });
    qb::testsupport::allocations = 0;
    qb::testsupport::deallocations = 0;
    while (!handed_over.load()) {
        qb::testsupport::allocations_armed = true;
        const clap_process_status status = plugin->process(plugin, &proc);
        qb::testsupport::allocations_armed = false;
        ASSERT_NE(status, CLAP_PROCESS_ERROR);
    }
    editor.join();
    EXPECT_EQ(qb::testsupport::allocations.load(), 0);
    EXPECT_EQ(qb::testsupport::deallocations.load(), 0);
    EXPECT_EQ(wrapper->params->mode.index(), 3);
    EXPECT_EQ(wrapper->latency.current_latency(), 8192u);
}
