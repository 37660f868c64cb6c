// Editor gestures from the queue to the host, in process: the gesture queue
// is the editor's side of the instance, which no host can reach, so these
// tests hold the instance directly. The triplet's events and their exact
// fields, when it is applied, the flush requests, and a full queue.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "host/clap_wrapper.h"
#include "host/param_events.h"
#include "host/saved_state.h"
#include "host/state.h"
#include "support/param_ids.h"

using namespace qb;
using namespace qb::testsupport;

namespace {

// A host that offers only "clap.params" and "clap.state" (or nothing) and
// counts flush requests and the times it is told its session changed.
struct CountingHost {
    explicit CountingHost(bool offer_params = true) : offer(offer_params) {
        host.clap_version = CLAP_VERSION_INIT;
        host.host_data = this;
        host.name = host.vendor = host.url = host.version = "";
        host.get_extension = [](const clap_host_t* h, const char* id) -> const void* {
            auto* self = static_cast<CountingHost*>(h->host_data);
            if (!self->offer) return nullptr;
            if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &self->params;
            if (std::strcmp(id, CLAP_EXT_STATE) == 0) return &self->state;
            return nullptr;
        };
        host.request_restart = host.request_process = host.request_callback = [](const clap_host_t*) {};
        params.rescan = [](const clap_host_t* h, clap_param_rescan_flags flags) {
            if (flags == CLAP_PARAM_RESCAN_VALUES) ++static_cast<CountingHost*>(h->host_data)->rescans;
        };
        params.clear = [](const clap_host_t*, clap_id, clap_param_clear_flags) {};
        params.request_flush = [](const clap_host_t* h) { ++static_cast<CountingHost*>(h->host_data)->flush_requests; };
        state.mark_dirty = [](const clap_host_t* h) { ++static_cast<CountingHost*>(h->host_data)->dirty_marks; };
    }
    bool offer;
    int flush_requests = 0;
    std::atomic<int> dirty_marks{0};
    std::atomic<int> rescans{0};
    clap_host_t host{};
    clap_host_params_t params{};
    clap_host_state_t state{};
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
    // Each event as "begin 3", "3=0.25" or "end 3", the CLAP id after the kind.
    std::vector<std::string> text() const {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < events.size(); ++i) {
            const auto h = at<clap_event_header_t>(i);
            const auto id = std::to_string(at<clap_event_param_gesture_t>(i).param_id);
            if (h.type == CLAP_EVENT_PARAM_GESTURE_BEGIN) out.push_back("begin " + id);
            if (h.type == CLAP_EVENT_PARAM_GESTURE_END) out.push_back("end " + id);
            if (h.type == CLAP_EVENT_PARAM_VALUE) {
                std::ostringstream v;
                v << id << "=" << at<clap_event_param_value_t>(i).value;
                out.push_back(v.str());
            }
        }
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
    // The value a saved state would hold for this parameter.
    SavedParamValue saved(const char* text_id) const { return serialize_state(*wrapper->params).params.at(text_id); }
    // One editor frame of a host that has not flushed for long.
    bool frame_without_flush() const {
        return apply_unflushed_gestures(*wrapper, std::chrono::steady_clock::now() + FLUSH_WAIT);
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

// A queue the host does not empty in time never drops a step: when it is
// full, what it holds is applied and kept for the host, merged, and the host
// still hears whole gestures ending on the last value.
TEST(Gestures, AFullQueueDropsNothing) {
    for (const bool triplets : {true, false}) {
        SCOPED_TRACE(triplets ? "whole gestures" : "lone values");
        CountingHost host;
        Instance in(host);
        const int n = 3 * static_cast<int>(GESTURE_QUEUE_LEN);
        const auto value = [&](int i) { return static_cast<double>(static_cast<float>(i) / (2 * n)); };
        for (int i = 1; i <= n; ++i)
            ASSERT_TRUE(triplets ? in.gesture(MIX_ID, value(i))
                                 : queue_gesture_event(*in.wrapper, {GestureKind::GestureValue, MIX_ID, value(i)}))
                << i;
        EXPECT_EQ(host.flush_requests, (triplets ? 3 : 1) * n);
        EXPECT_NE(in.value(MIX_ID), 1.0) << "applied as the queue filled";

        Collected out;
        in.flush(nullptr, &out.list);
        EXPECT_EQ(in.value(MIX_ID), value(n));
        const std::vector<std::string> text = out.text();
        ASSERT_FALSE(text.empty());
        int open = 0;
        for (const std::string& e : text) {
            if (e.starts_with("begin")) {
                ASSERT_EQ(open++, 0);
            }
            if (e.starts_with("end")) {
                ASSERT_EQ(--open, 0);
            }
        }
        EXPECT_EQ(open, 0);
        const auto last_value = out.at<clap_event_param_value_t>(text.size() - (triplets ? 2 : 1));
        EXPECT_EQ(last_value.value, value(n));
        EXPECT_LT(text.size(), 3 * GESTURE_QUEUE_LEN) << "what was applied went out merged";
    }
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
// applies the values itself, so the editor, the host's reads and a saved
// state show them, and tells the host its session changed, once a burst.
// A drag of 10,000 frames loses nothing, and the host's next flush hears it
// as one whole gesture ending on the last value.
TEST(Gestures, AHostThatNeverFlushesIsToldOnceABurstAndHearsEverythingLater) {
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
        host.dirty_marks = 0;
        host.rescans = 0;

        // A click.
        const Clock::time_point queued = Clock::now();
        ASSERT_TRUE(in.gesture(ENGAGED_ID, 0.0));
        EXPECT_FALSE(apply_unflushed_gestures(*in.wrapper, queued + FLUSH_WAIT / 2));
        EXPECT_EQ(in.value(ENGAGED_ID), 1.0) << "a flush may still come";
        EXPECT_EQ(host.dirty_marks, 0);
        EXPECT_TRUE(in.frame_without_flush());
        EXPECT_EQ(in.value(ENGAGED_ID), 0.0);
        EXPECT_EQ(in.saved("engaged"), SavedParamValue{false});
        EXPECT_EQ(host.dirty_marks, 1);
        EXPECT_EQ(host.rescans, 1) << "the host's own controls read the value again";
        EXPECT_FALSE(in.frame_without_flush()) << "nothing left to apply";
        EXPECT_EQ(host.rescans, 1);

        // A second click is a burst of its own (the host may have saved in between).
        ASSERT_TRUE(in.gesture(ENGAGED_ID, 1.0));
        EXPECT_TRUE(in.frame_without_flush());
        EXPECT_EQ(host.dirty_marks, 2);

        // A drag of 10,000 frames, one value each.
        const clap_id mix = MIX_ID;
        const auto at = [](int frame) { return static_cast<double>(static_cast<float>(frame % 1000) / 1000.0f); };
        ASSERT_TRUE(queue_gesture_event(*in.wrapper, {GestureKind::GestureBegin, mix, 0.0}));
        for (int frame = 1; frame <= 10000; ++frame) {
            ASSERT_TRUE(queue_gesture_event(*in.wrapper, {GestureKind::GestureValue, mix, at(frame)})) << frame;
            in.frame_without_flush();
        }
        const double last = at(9999);
        ASSERT_TRUE(queue_gesture_event(*in.wrapper, {GestureKind::GestureValue, mix, last}));
        ASSERT_TRUE(queue_gesture_event(*in.wrapper, {GestureKind::GestureEnd, mix, 0.0}));
        in.frame_without_flush();
        EXPECT_EQ(host.dirty_marks, 3) << "the whole drag is one burst";
        EXPECT_EQ(in.value(MIX_ID), last);
        EXPECT_EQ(in.saved("mix"), SavedParamValue{static_cast<float>(last)});

        // Merged per parameter, in the set's order.
        Collected out;
        in.flush(nullptr, &out.list);
        std::ostringstream last_text;
        last_text << MIX_ID << "=" << last;
        const std::string e = std::to_string(ENGAGED_ID), m = std::to_string(MIX_ID);
        EXPECT_EQ(out.text(), (std::vector<std::string>{"begin " + e, e + "=1", "end " + e, "begin " + m,
                                                        last_text.str(), "end " + m}));
        EXPECT_EQ(in.value(MIX_ID), last);
        Collected again;
        in.flush(nullptr, &again.list);
        EXPECT_TRUE(again.events.empty());
    }
}

// The host sets a parameter itself after the main thread applied the
// editor's value and before it heard of it (automation at the start of the
// next block, or its own controls): the host's value stands on both sides,
// so the editor's is never reported. An editor value on another parameter
// reaches the host before anything of the block, at time 0.
TEST(Gestures, AHostValueAfterTheMainThreadAppliedStandsOnBothSides) {
    for (const bool processing : {false, true}) {
        SCOPED_TRACE(processing ? "in the next process call" : "in a flush");
        CountingHost host;
        Instance in(host);
        if (processing) {
            ASSERT_TRUE(in.start(64));
        }
        ASSERT_TRUE(in.gesture(ENGAGED_ID, 0.0));
        ASSERT_TRUE(in.gesture(MIX_ID, 0.5));
        ASSERT_TRUE(in.frame_without_flush());
        ASSERT_EQ(in.value(ENGAGED_ID), 0.0);

        OneEvent host_change(processing ? 10 : 0, ENGAGED_ID, 1.0);
        Collected out;
        if (processing) {
            std::vector<float> a(64, 0.0f), b(64, 0.0f);
            float* channels[2] = {a.data(), b.data()};
            clap_audio_buffer_t audio{channels, nullptr, 2, 0, 0};
            const clap_process_t proc = in_place_block(audio, 64, &host_change.list, &out.list);
            ASSERT_EQ(in.plugin->process(in.plugin, &proc), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
        } else {
            in.flush(&host_change.list, &out.list);
        }
        EXPECT_EQ(in.value(ENGAGED_ID), 1.0);
        const std::string e = std::to_string(ENGAGED_ID), m = std::to_string(MIX_ID);
        EXPECT_EQ(out.text(),
                  (std::vector<std::string>{"begin " + e, "end " + e, "begin " + m, m + "=0.5", "end " + m}));
        for (std::size_t i = 0; i < out.events.size(); ++i) EXPECT_EQ(out.at<clap_event_header_t>(i).time, 0u);
    }
}

// The host loads a state after the editor changed values it has not heard
// of yet, applied by the main thread or still queued, and with a drag still
// held: the loaded values are the ones in force on both sides, and the host
// hears each gesture begin and end without the overtaken values.
TEST(Gestures, AStateLoadWinsOverTheEditorsUnreportedChanges) {
    for (const bool applied : {true, false}) {
        SCOPED_TRACE(applied ? "applied by the main thread" : "still queued");
        CountingHost host;
        Instance in(host);
        ASSERT_TRUE(in.gesture(MIX_ID, 0.25));
        ASSERT_TRUE(queue_gesture_event(*in.wrapper, {GestureKind::GestureBegin, INPUT_ID, 0.0}));
        ASSERT_TRUE(queue_gesture_event(*in.wrapper, {GestureKind::GestureValue, INPUT_ID, 1.0}));
        if (applied) {
            ASSERT_TRUE(in.frame_without_flush());
            ASSERT_EQ(in.value(MIX_ID), 0.25);
        }

        SavedState state = serialize_state(*in.wrapper->params);
        state.params["mix"] = 0.9f;
        state.params["input"] = std::int32_t{2};
        ASSERT_TRUE(apply_state(*in.wrapper, state));
        EXPECT_EQ(in.value(MIX_ID), static_cast<double>(0.9f));
        EXPECT_EQ(in.value(INPUT_ID), 2.0);

        Collected out;
        in.flush(nullptr, &out.list);
        const std::string m = std::to_string(MIX_ID), i = std::to_string(INPUT_ID);
        EXPECT_EQ(out.text(), (std::vector<std::string>{"begin " + m, "end " + m, "begin " + i}));
        ASSERT_TRUE(queue_gesture_event(*in.wrapper, {GestureKind::GestureEnd, INPUT_ID, 0.0}));
        Collected later;
        in.flush(nullptr, &later.list);
        EXPECT_EQ(later.text(), (std::vector<std::string>{"end " + i}));
        EXPECT_EQ(in.value(MIX_ID), static_cast<double>(0.9f));
        EXPECT_EQ(in.value(INPUT_ID), 2.0);
        EXPECT_EQ(in.saved("mix"), SavedParamValue{0.9f});
    }
}

// A host that flushes late, after the main thread applied some gestures and
// while others are still queued: it hears the applied ones first, then the
// queued ones, each once and in order, and nothing is applied twice (a host
// value set between stays).
TEST(Gestures, ALateFlushHearsTheAppliedGesturesThenTheQueuedOnes) {
    CountingHost host;
    Instance in(host);
    ASSERT_TRUE(in.gesture(INPUT_ID, 1.0));
    ASSERT_TRUE(in.frame_without_flush());
    ASSERT_TRUE(in.gesture(MIX_ID, 0.25));
    OneEvent host_input(0, INPUT_ID, 3.0);
    Collected out;
    in.flush(&host_input.list, &out.list);
    const std::string i = std::to_string(INPUT_ID), m = std::to_string(MIX_ID);
    EXPECT_EQ(out.text(), (std::vector<std::string>{"begin " + i, "end " + i, "begin " + m, m + "=0.25", "end " + m}));
    EXPECT_EQ(in.value(INPUT_ID), 3.0);
    EXPECT_EQ(in.value(MIX_ID), 0.25);
    EXPECT_EQ(host.dirty_marks, 1);
}

// Once a flush is overdue, everything queued behind the oldest gesture is
// applied with it; a prompt flush leaves the main thread nothing to do and
// the host's session is not marked by the plug-in.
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
    EXPECT_EQ(host.dirty_marks, 0);
    EXPECT_EQ(host.rescans, 0);

    in.gesture(MIX_ID, 0.5);
    in.gesture(INPUT_ID, 3.0);
    EXPECT_TRUE(apply_unflushed_gestures(*in.wrapper, Clock::now() + FLUSH_WAIT));
    EXPECT_EQ(in.value(MIX_ID), 0.5);
    EXPECT_EQ(in.value(INPUT_ID), 3.0);
}

// The main thread applying while the host starts processing and flushes on
// its audio thread: the host hears whole gestures, one at a time, values in
// the order queued, ending on the last one, which is the one in force. (Also
// run under ThreadSanitizer.)
TEST(Gestures, MainThreadApplyingRacesAHostThatStartsProcessing) {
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
    for (int k = 1; k <= GESTURES; ++k) {
        ASSERT_TRUE(in.gesture(MIX_ID, static_cast<double>(k) / GESTURES));
        in.frame_without_flush();
    }
    queued_all = true;
    audio.join();
    Collected rest;
    in.flush(nullptr, &rest.list);
    out.events.insert(out.events.end(), rest.events.begin(), rest.events.end());

    bool open = false;
    double last = 0.0;
    for (std::size_t i = 0; i < out.events.size(); ++i) {
        SCOPED_TRACE(i);
        const auto h = out.at<clap_event_header_t>(i);
        if (h.type == CLAP_EVENT_PARAM_GESTURE_BEGIN) {
            ASSERT_FALSE(std::exchange(open, true));
        }
        if (h.type == CLAP_EVENT_PARAM_GESTURE_END) {
            ASSERT_TRUE(std::exchange(open, false));
        }
        if (h.type == CLAP_EVENT_PARAM_VALUE) {
            ASSERT_TRUE(open);
            const double v = out.at<clap_event_param_value_t>(i).value;
            ASSERT_GT(v, last);
            last = v;
        }
    }
    EXPECT_FALSE(open);
    EXPECT_EQ(last, 1.0);
    EXPECT_EQ(in.value(MIX_ID), 1.0);
}
