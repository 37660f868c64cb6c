// Editor gestures from the queue to the host, in process: the gesture queue
// is the editor's side of the instance, which no host can reach, so these
// tests hold the instance directly. The triplet's events and their exact
// fields, when it is applied, the flush requests, and a full queue.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "host/clap_wrapper.h"
#include "host/param_events.h"
#include "support/param_ids.h"

using namespace qb;
using namespace qb::testsupport;

namespace {

// A host that offers only "clap.params" (or nothing) and counts flush requests.
struct CountingHost {
    explicit CountingHost(bool offer_params = true) : offer(offer_params) {
        host.clap_version = CLAP_VERSION_INIT;
        host.host_data = this;
        host.name = host.vendor = host.url = host.version = "";
        host.get_extension = [](const clap_host_t* h, const char* id) -> const void* {
            auto* self = static_cast<CountingHost*>(h->host_data);
            return self->offer && std::strcmp(id, CLAP_EXT_PARAMS) == 0 ? &self->params : nullptr;
        };
        host.request_restart = host.request_process = host.request_callback = [](const clap_host_t*) {};
        params.rescan = [](const clap_host_t*, clap_param_rescan_flags) {};
        params.clear = [](const clap_host_t*, clap_id, clap_param_clear_flags) {};
        params.request_flush = [](const clap_host_t* h) { ++static_cast<CountingHost*>(h->host_data)->flush_requests; };
    }
    bool offer;
    int flush_requests = 0;
    clap_host_t host{};
    clap_host_params_t params{};
};

// Keeps every event the plug-in pushes, as raw bytes.
struct Collected {
    Collected() {
        list.ctx = this;
        list.try_push = [](const clap_output_events_t* l, const clap_event_header_t* e) {
            auto* self = static_cast<Collected*>(l->ctx);
            const auto* b = reinterpret_cast<const std::uint8_t*>(e);
            self->events.emplace_back(b, b + e->size);
            return true;
        };
    }
    template <typename T>
    T at(std::size_t i) const {
        T out{};
        std::memcpy(&out, events.at(i).data(), sizeof(T));
        return out;
    }
    std::vector<std::vector<std::uint8_t>> events;
    clap_output_events_t list{};
};

struct Instance {
    explicit Instance(CountingHost& h) : wrapper(ClapWrapper::create(&h.host)), plugin(wrapper->clap()) {
        plugin->init(plugin);
    }
    ~Instance() { plugin->destroy(plugin); }
    double value(clap_id id) const {
        double v = -1.0;
        auto* params = static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
        EXPECT_TRUE(params->get_value(plugin, id, &v));
        return v;
    }
    void flush(const clap_input_events_t* in, const clap_output_events_t* out) const {
        auto* params = static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
        params->flush(plugin, in, out);
    }
    // Activated at 48 kHz and processing.
    bool start(std::uint32_t max_frames) const {
        return plugin->activate(plugin, 48000.0, 1, max_frames) && plugin->start_processing(plugin);
    }
    bool gesture(clap_id id, double value) const {
        bool all = queue_gesture_event(*wrapper, {GestureKind::GestureBegin, id, 0.0});
        all = queue_gesture_event(*wrapper, {GestureKind::GestureValue, id, value}) && all;
        return queue_gesture_event(*wrapper, {GestureKind::GestureEnd, id, 0.0}) && all;
    }
    std::shared_ptr<ClapWrapper> wrapper;
    const clap_plugin_t* plugin;
};

// One host value event, for the process call's input list.
struct OneEvent {
    OneEvent(std::uint32_t time, clap_id id, double value) {
        event.header = {sizeof event, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
        event.param_id = id;
        event.value = value;
        list.ctx = this;
        list.size = [](const clap_input_events_t*) { return 1u; };
        list.get = [](const clap_input_events_t* l, std::uint32_t) {
            return &static_cast<const OneEvent*>(l->ctx)->event.header;
        };
    }
    clap_event_param_value_t event{};
    clap_input_events_t list{};
};

// A process record over one in-place stereo port.
clap_process_t in_place_block(clap_audio_buffer_t& audio, std::uint32_t frames, const clap_input_events_t* in,
                              const clap_output_events_t* out) {
    clap_process_t proc{};
    proc.frames_count = frames;
    proc.audio_inputs = &audio;
    proc.audio_outputs = &audio;
    proc.audio_inputs_count = proc.audio_outputs_count = 1;
    proc.in_events = in;
    proc.out_events = out;
    return proc;
}

void expect_triplet(const Collected& out, std::size_t first, clap_id id, double value, std::uint32_t time) {
    const auto begin = out.at<clap_event_param_gesture_t>(first);
    EXPECT_EQ(begin.header.size, 20u);
    EXPECT_EQ(begin.header.time, time);
    EXPECT_EQ(begin.header.space_id, CLAP_CORE_EVENT_SPACE_ID);
    EXPECT_EQ(begin.header.type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(begin.header.flags, static_cast<std::uint32_t>(CLAP_EVENT_IS_LIVE));
    EXPECT_EQ(begin.param_id, id);

    const auto v = out.at<clap_event_param_value_t>(first + 1);
    EXPECT_EQ(v.header.size, 56u);
    EXPECT_EQ(v.header.time, time);
    EXPECT_EQ(v.header.space_id, CLAP_CORE_EVENT_SPACE_ID);
    EXPECT_EQ(v.header.type, CLAP_EVENT_PARAM_VALUE);
    EXPECT_EQ(v.header.flags, static_cast<std::uint32_t>(CLAP_EVENT_IS_LIVE));
    EXPECT_EQ(v.param_id, id);
    EXPECT_EQ(v.cookie, nullptr);
    EXPECT_EQ(v.note_id, -1);
    EXPECT_EQ(v.port_index, -1);
    EXPECT_EQ(v.channel, -1);
    EXPECT_EQ(v.key, -1);
    EXPECT_EQ(v.value, value);

    const auto end = out.at<clap_event_param_gesture_t>(first + 2);
    EXPECT_EQ(end.header.size, 20u);
    EXPECT_EQ(end.header.time, time);
    EXPECT_EQ(end.header.type, CLAP_EVENT_PARAM_GESTURE_END);
    EXPECT_EQ(end.header.flags, static_cast<std::uint32_t>(CLAP_EVENT_IS_LIVE));
    EXPECT_EQ(end.param_id, id);
}

float left(std::uint32_t n) { return static_cast<float>(n + 1) / 1024.0f; }
float right(std::uint32_t n) { return -static_cast<float>(n + 1) / 2048.0f; }

}  // namespace

// The triplet goes out after the first sub-block with that sub-block's start,
// and its value rules from the next sub-block on: on the dry path (Live,
// engaged off, 75 samples of latency at 48 kHz) the right channel turns to
// the left input exactly at 100 + 75.
TEST(Gestures, TripletReachesTheHostAfterTheSubBlockAndRulesFromTheNext) {
    CountingHost host;
    Instance in(host);
    {
        OneEvent mode(0, MODE_ID, 1.0);
        in.flush(&mode.list, nullptr);
        OneEvent engaged(0, ENGAGED_ID, 0.0);
        in.flush(&engaged.list, nullptr);
    }
    ASSERT_TRUE(in.start(512));

    ASSERT_TRUE(in.gesture(INPUT_ID, 1.0));  // input: Left
    EXPECT_EQ(host.flush_requests, 3);
    EXPECT_EQ(in.value(INPUT_ID), 0.0) << "queued gestures wait for the audio side";

    std::vector<float> l(512), r(512);
    for (std::uint32_t n = 0; n < 512; ++n) {
        l[n] = left(n);
        r[n] = right(n);
    }
    float* channels[2] = {l.data(), r.data()};
    clap_audio_buffer_t audio{channels, nullptr, 2, 0, 0};
    OneEvent split(100, MIX_ID, 0.5);
    Collected out;
    const clap_process_t proc = in_place_block(audio, 512, &split.list, &out.list);
    ASSERT_EQ(in.plugin->process(in.plugin, &proc), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);

    ASSERT_EQ(out.events.size(), 3u);
    expect_triplet(out, 0, INPUT_ID, 1.0, 0);
    EXPECT_EQ(in.value(INPUT_ID), 1.0);
    for (std::uint32_t n = 75; n < 512; ++n) ASSERT_EQ(r[n], n < 175 ? right(n - 75) : left(n - 75)) << n;
}

// A process call that the host's buffers make impossible answers an error,
// but the editor's change still takes effect and reaches the host.
TEST(Gestures, GoOutWhenABlockCannotBeProcessed) {
    CountingHost host;
    Instance in(host);
    ASSERT_TRUE(in.start(64));
    in.gesture(MIX_ID, 0.25);
    std::vector<float> a(64, 0.0f);
    float* channels[1] = {a.data()};
    clap_audio_buffer_t mono{channels, nullptr, 1, 0, 0};  // a stereo layout given one channel
    Collected out;
    const clap_process_t proc = in_place_block(mono, 64, nullptr, &out.list);
    ASSERT_EQ(in.plugin->process(in.plugin, &proc), CLAP_PROCESS_ERROR);
    ASSERT_EQ(out.events.size(), 3u);
    expect_triplet(out, 0, MIX_ID, 0.25, 0);
    EXPECT_EQ(in.value(MIX_ID), 0.25);
}

TEST(Gestures, StayQueuedWithoutAnOutputListAndGoOutWithTheNextFlush) {
    CountingHost host;
    Instance in(host);
    in.gesture(MIX_ID, 0.25);
    OneEvent host_change(0, MODE_ID, 3.0);
    in.flush(&host_change.list, nullptr);  // input only: host values apply, gestures wait
    EXPECT_EQ(in.value(MODE_ID), 3.0);
    EXPECT_EQ(in.value(MIX_ID), 1.0);

    Collected out;
    in.flush(nullptr, &out.list);
    ASSERT_EQ(out.events.size(), 3u);
    expect_triplet(out, 0, MIX_ID, 0.25, 0);
    EXPECT_EQ(in.value(MIX_ID), 0.25);

    Collected again;
    in.flush(nullptr, &again.list);
    EXPECT_TRUE(again.events.empty());
}

// A host that would see a begin without its end keeps the parameter latched,
// so a triplet that does not fit is dropped whole; the host is still asked to
// flush what is there.
TEST(Gestures, FullQueueDropsWholeTripletsAndStillRequestsAFlush) {
    CountingHost host;
    Instance in(host);
    const int fitting = static_cast<int>(GESTURE_QUEUE_LEN / 3);  // 682 triplets, 2046 events
    for (int i = 0; i < fitting; ++i) ASSERT_TRUE(in.gesture(MIX_ID, 0.5)) << i;
    EXPECT_FALSE(in.gesture(INPUT_ID, 2.0));
    EXPECT_EQ(host.flush_requests, 3 * (fitting + 1));

    Collected out;
    in.flush(nullptr, &out.list);
    ASSERT_EQ(out.events.size(), static_cast<std::size_t>(3 * fitting));
    for (std::size_t i = 0; i < out.events.size(); i += 3) {
        const auto begin = out.at<clap_event_header_t>(i);
        const auto end = out.at<clap_event_param_gesture_t>(i + 2);
        ASSERT_EQ(begin.type, CLAP_EVENT_PARAM_GESTURE_BEGIN) << i;
        ASSERT_EQ(end.header.type, CLAP_EVENT_PARAM_GESTURE_END) << i;
        ASSERT_EQ(end.param_id, MIX_ID) << i;
    }
    EXPECT_EQ(in.value(INPUT_ID), 0.0);

    // Room again once drained.
    EXPECT_TRUE(in.gesture(INPUT_ID, 2.0));
}

// Single steps fill the queue to its last place; past it they are dropped.
TEST(Gestures, LoneValuesFillEveryPlace) {
    CountingHost host;
    Instance in(host);
    for (std::size_t i = 0; i < GESTURE_QUEUE_LEN; ++i)
        ASSERT_TRUE(queue_gesture_event(*in.wrapper, {GestureKind::GestureValue, MIX_ID, 0.5})) << i;
    EXPECT_FALSE(queue_gesture_event(*in.wrapper, {GestureKind::GestureValue, MIX_ID, 0.25}));
    EXPECT_EQ(host.flush_requests, static_cast<int>(GESTURE_QUEUE_LEN) + 1);
}

TEST(Gestures, HostWithoutParamsGetsNoFlushRequestButTheNextProcessSendsThem) {
    CountingHost host(/*offer_params=*/false);
    Instance in(host);
    in.gesture(MIX_ID, 0.75);
    EXPECT_EQ(host.flush_requests, 0);
    ASSERT_TRUE(in.start(64));
    std::vector<float> a(64, 0.0f), b(64, 0.0f);
    float* channels[2] = {a.data(), b.data()};
    clap_audio_buffer_t audio{channels, nullptr, 2, 0, 0};
    Collected out;
    const clap_process_t proc = in_place_block(audio, 64, nullptr, &out.list);
    ASSERT_EQ(in.plugin->process(in.plugin, &proc), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
    ASSERT_EQ(out.events.size(), 3u);
    expect_triplet(out, 0, MIX_ID, 0.75, 0);
    EXPECT_EQ(in.value(MIX_ID), 0.75);
}

// A host that never flushes (a stopped transport, a deactivated plug-in):
// once the oldest queued gesture has waited FLUSH_WAIT, the main thread
// applies the values itself, so the editor and the host's reads show them.
// The events still reach the host at its next flush, whole and in order, and
// are not applied a second time: a host value set in between stays.
TEST(Gestures, WaitingTooLongForAFlushTheMainThreadAppliesThemAndTheHostStillGetsThem) {
    using Clock = std::chrono::steady_clock;
    CountingHost host;
    Instance in(host);
    for (const char* stage : {"never activated", "activated, not processing", "deactivated"}) {
        SCOPED_TRACE(stage);
        if (std::string_view(stage) == "activated, not processing") {
            ASSERT_TRUE(in.plugin->activate(in.plugin, 48000.0, 1, 512));
        } else if (std::string_view(stage) == "deactivated") {
            in.plugin->deactivate(in.plugin);
        }
        OneEvent reset(0, ENGAGED_ID, 1.0);
        in.flush(&reset.list, nullptr);

        const Clock::time_point queued = Clock::now();
        ASSERT_TRUE(in.gesture(ENGAGED_ID, 0.0));
        EXPECT_FALSE(apply_unflushed_gestures(*in.wrapper, queued + FLUSH_WAIT / 2));
        EXPECT_EQ(in.value(ENGAGED_ID), 1.0) << "a flush may still come";
        EXPECT_TRUE(apply_unflushed_gestures(*in.wrapper, Clock::now() + FLUSH_WAIT));
        EXPECT_EQ(in.value(ENGAGED_ID), 0.0);
        EXPECT_FALSE(in.wrapper->params->engaged.on());
        EXPECT_FALSE(apply_unflushed_gestures(*in.wrapper, Clock::now() + FLUSH_WAIT)) << "nothing left to apply";

        // The host's own change comes later than the editor's and stands.
        OneEvent host_change(0, ENGAGED_ID, 1.0);
        Collected out;
        in.flush(&host_change.list, &out.list);
        ASSERT_EQ(out.events.size(), 3u);
        expect_triplet(out, 0, ENGAGED_ID, 0.0, 0);
        EXPECT_EQ(in.value(ENGAGED_ID), 1.0);
        Collected again;
        in.flush(nullptr, &again.list);
        EXPECT_TRUE(again.events.empty());
    }
}

// Once a flush is overdue, everything queued behind the oldest gesture is
// applied with it; a prompt flush leaves the main thread nothing to do.
TEST(Gestures, APromptFlushLeavesTheMainThreadNothingToApply) {
    using Clock = std::chrono::steady_clock;
    CountingHost host;
    Instance in(host);
    in.gesture(MIX_ID, 0.25);
    in.gesture(INPUT_ID, 2.0);
    Collected out;
    in.flush(nullptr, &out.list);
    EXPECT_EQ(out.events.size(), 6u);
    EXPECT_FALSE(apply_unflushed_gestures(*in.wrapper, Clock::now() + 10 * FLUSH_WAIT));

    in.gesture(MIX_ID, 0.5);
    in.gesture(INPUT_ID, 3.0);
    EXPECT_TRUE(apply_unflushed_gestures(*in.wrapper, Clock::now() + FLUSH_WAIT));
    EXPECT_EQ(in.value(MIX_ID), 0.5);
    EXPECT_EQ(in.value(INPUT_ID), 3.0);
}

// The main thread applying while the host starts processing and flushes on
// its audio thread: every event reaches the host once, in the order queued,
// and the last value queued is the one in force. (Also run under
// ThreadSanitizer.)
TEST(Gestures, MainThreadApplyingRacesAHostThatStartsProcessing) {
    using Clock = std::chrono::steady_clock;
    CountingHost host;
    Instance in(host);
    ASSERT_TRUE(in.plugin->activate(in.plugin, 48000.0, 1, 64));
    constexpr int GESTURES = 300;
    std::atomic<bool> queued_all{false};
    Collected out;
    std::thread audio([&] {
        in.plugin->start_processing(in.plugin);
        std::vector<float> a(64, 0.0f), b(64, 0.0f);
        float* channels[2] = {a.data(), b.data()};
        clap_audio_buffer_t audio_buffer{channels, nullptr, 2, 0, 0};
        const clap_process_t proc = in_place_block(audio_buffer, 64, nullptr, &out.list);
        bool last_round = false;
        while (!last_round) {
            last_round = queued_all.load();
            in.plugin->process(in.plugin, &proc);
        }
        in.plugin->stop_processing(in.plugin);
    });
    for (int k = 0; k < GESTURES; ++k) {
        ASSERT_TRUE(in.gesture(MIX_ID, static_cast<double>(k) / GESTURES));
        apply_unflushed_gestures(*in.wrapper, Clock::now() + FLUSH_WAIT);
    }
    queued_all = true;
    audio.join();
    Collected rest;
    in.flush(nullptr, &rest.list);
    out.events.insert(out.events.end(), rest.events.begin(), rest.events.end());

    ASSERT_EQ(out.events.size(), 3u * GESTURES);
    for (int k = 0; k < GESTURES; ++k) {
        SCOPED_TRACE(k);
        const auto v = out.at<clap_event_param_value_t>(3 * static_cast<std::size_t>(k) + 1);
        ASSERT_EQ(v.header.type, CLAP_EVENT_PARAM_VALUE);
        ASSERT_EQ(v.value, static_cast<double>(k) / GESTURES);
    }
    EXPECT_EQ(in.value(MIX_ID), static_cast<double>(static_cast<float>(GESTURES - 1) / GESTURES));
}
