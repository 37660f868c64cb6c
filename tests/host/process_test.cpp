// clap_plugin.process as a host drives it: sub-blocks split at parameter
// events, checked sample-exactly on the dry path; buffers in place and apart;
// empty blocks; host buffers the plug-in cannot process.
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "host/process_fixture.h"

namespace qb::testhost {
namespace {

constexpr std::uint32_t FRAMES = 512;

struct SplitCase {
    const char* name;
    std::vector<std::pair<std::uint32_t, double>> routing_events;  // (time, routing) in the host's order
    std::map<std::uint64_t, double> expected;                      // sample -> routing in force from there
    bool with_noise = false;  // add events that must change nothing and split nothing
};

void add_noise(InputEvents& in) {
    // Another event space, with a type that would otherwise apply.
    clap_event_param_value_t foreign{};
    foreign.header = {sizeof foreign, 40, 1, CLAP_EVENT_PARAM_VALUE, 0};
    foreign.param_id = INPUT_ID;
    foreign.value = ROUTE_LEFT;
    in.raw(foreign.header);
    // Core events that carry no value for the plug-in.
    clap_event_param_gesture_t gesture{};
    gesture.header = {sizeof gesture, 50, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_GESTURE_BEGIN, 0};
    gesture.param_id = INPUT_ID;
    in.raw(gesture.header);
    for (std::uint16_t type : {CLAP_EVENT_NOTE_ON, CLAP_EVENT_NOTE_OFF, CLAP_EVENT_MIDI, CLAP_EVENT_MIDI_SYSEX,
                               CLAP_EVENT_MIDI2, CLAP_EVENT_NOTE_EXPRESSION}) {
        clap_event_header_t h{sizeof(clap_event_header_t), 60, CLAP_CORE_EVENT_SPACE_ID, type, 0};
        in.raw(h);
    }
    clap_event_transport_t transport{};
    transport.tempo = 120.0;
    in.transport(128, transport);
}

class Splitting : public ::testing::TestWithParam<bool> {};

// A routing change at sample t shows at t + latency on the dry path: not a
// sample earlier or later, whatever the order of the host's events.
TEST_P(Splitting, EachChangeTakesEffectAtItsOwnSample) {
    const bool in_place = GetParam();
    // clang-format off
    const std::vector<SplitCase> cases = {
        {"one event", {{100, ROUTE_LEFT}}, {{100, ROUTE_LEFT}}},
        {"two events", {{100, ROUTE_LEFT}, {300, ROUTE_RIGHT}}, {{100, ROUTE_LEFT}, {300, ROUTE_RIGHT}}},
        {"time zero", {{0, ROUTE_RIGHT}}, {{0, ROUTE_RIGHT}}},
        {"last sample", {{511, ROUTE_LEFT}}, {{511, ROUTE_LEFT}}},
        {"same time, later in the list wins", {{100, ROUTE_LEFT}, {100, ROUTE_RIGHT}}, {{100, ROUTE_RIGHT}}},
        {"out of order: at the current sub-block's start", {{300, ROUTE_LEFT}, {100, ROUTE_RIGHT}}, {{300, ROUTE_RIGHT}}},
        {"at the frame count: in the last sub-block", {{FRAMES, ROUTE_LEFT}}, {{0, ROUTE_LEFT}}},
        {"past the end: in the last sub-block", {{100, ROUTE_RIGHT}, {9999, ROUTE_LEFT}}, {{100, ROUTE_LEFT}}},
        {"other spaces and kinds ignored", {{200, ROUTE_RIGHT}}, {{200, ROUTE_RIGHT}}, true},
    };
    // clang-format on
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host;
        PluginInstance p(library(), host);
        start_dry_path(p);
        ASSERT_EQ(p.ext<clap_plugin_latency_t>(CLAP_EXT_LATENCY)->get(p.get()), DRY_LATENCY);

        AudioBlock block(2, FRAMES, in_place);
        std::vector<float> out[2];
        for (std::uint64_t b = 0; b < 2; ++b) {
            InputEvents in;
            if (b == 0) {
                if (c.with_noise) add_noise(in);
                for (const auto& [t, r] : c.routing_events) in.param_value(t, INPUT_ID, r);
            }
            fill_test_input(block, 2, FRAMES, b * FRAMES);
            ASSERT_EQ(p->process(p.get(), block.process(&in)), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
            for (std::uint32_t ch = 0; ch < 2; ++ch)
                out[ch].insert(out[ch].end(), block.output(ch).begin(), block.output(ch).end());
        }
        for (std::uint64_t n = 0; n < 2 * FRAMES; ++n) {
            for (std::uint32_t ch = 0; ch < 2; ++ch) {
                float want = 0.0f;
                if (n >= DRY_LATENCY) {
                    const std::uint64_t src = n - DRY_LATENCY;
                    double routing = ROUTE_STEREO;
                    for (const auto& [from, r] : c.expected)
                        if (src >= from) routing = r;
                    want = routed(routing, ch, src);
                }
                ASSERT_EQ(out[ch][n], want) << "sample " << n << " channel " << ch;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Buffers, Splitting, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "InPlace" : "Separate"; });

// A mono source on a stereo layout: the second output channel gets silence,
// and both are processed.
TEST(Process, OutputChannelsWithoutInputAreZeroed) {
    FakeHost host;
    PluginInstance p(library(), host);
    start_dry_path(p);
    AudioBlock block(2, FRAMES);
    clap_audio_buffer_t mono_in{};
    float* in_ptr = block.input(0).data();
    mono_in.data32 = &in_ptr;
    mono_in.channel_count = 1;
    for (std::uint64_t b = 0; b < 2; ++b) {
        fill_test_input(block, 2, FRAMES, b * FRAMES);
        std::fill(block.output(1).begin(), block.output(1).end(), 7.0f);  // stale host data
        clap_process_t proc = *block.process();
        proc.audio_inputs = &mono_in;
        ASSERT_EQ(p->process(p.get(), &proc), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
        for (std::uint32_t i = 0; i < FRAMES; ++i) {
            const std::uint64_t n = b * FRAMES + i;
            ASSERT_EQ(block.output(0)[i], n >= DRY_LATENCY ? test_left(n - DRY_LATENCY) : 0.0f) << n;
            ASSERT_EQ(block.output(1)[i], 0.0f) << n;
        }
    }
}

TEST(Process, EmptyBlockAppliesItsEventsAndAnswersContinue) {
    FakeHost host;
    PluginInstance p(library(), host);
    start_dry_path(p);
    AudioBlock block(2, 0);
    InputEvents in;
    in.param_value(0, MIX_ID, 0.25);
    in.param_value(7, FINE_ID, 0.75);  // past the end of an empty block
    EXPECT_EQ(p->process(p.get(), block.process(&in)), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
    EXPECT_EQ(host_value(p, MIX_ID), 0.25);
    EXPECT_EQ(host_value(p, FINE_ID), 0.75);
}

// Buffers that cannot carry the layout are refused with an error instead of
// being handed back untouched under a success answer; the block's automation
// still applies, to its last event.
TEST(Process, UnusableHostBuffersAnswerErrorAndKeepTheAutomation) {
    struct Case {
        const char* name;
        void (*spoil)(clap_process_t&, clap_audio_buffer_t&);
    };
    static float* null_channels[2] = {nullptr, nullptr};
    const Case cases[] = {
        {"no output port", [](clap_process_t& p, clap_audio_buffer_t&) { p.audio_outputs_count = 0; }},
        {"null output ports", [](clap_process_t& p, clap_audio_buffer_t&) { p.audio_outputs = nullptr; }},
        {"one output channel on a stereo layout",
         [](clap_process_t& p, clap_audio_buffer_t& out) {
             out.channel_count = 1;
             p.audio_outputs = &out;
         }},
        {"three output channels on a stereo layout",
         [](clap_process_t& p, clap_audio_buffer_t& out) {
             out.channel_count = 3;
             p.audio_outputs = &out;
         }},
        {"only 64-bit output",
         [](clap_process_t& p, clap_audio_buffer_t& out) {
             out.data64 = reinterpret_cast<double**>(out.data32);
             out.data32 = nullptr;
             p.audio_outputs = &out;
         }},
        {"null channel in the output array",
         [](clap_process_t& p, clap_audio_buffer_t& out) {
             out.data32 = null_channels;
             p.audio_outputs = &out;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host;
        PluginInstance p(library(), host);
        start_dry_path(p);
        AudioBlock block(3, 64);  // room for a third channel where a case claims one
        clap_process_t proc = *block.process();
        clap_audio_buffer_t out = proc.audio_outputs[0];
        out.channel_count = 2;
        c.spoil(proc, out);
        InputEvents in;
        in.param_value(0, MIX_ID, 0.25);
        in.param_value(16, DROP_ID, 5.0);
        in.param_mod(48, MIX_ID, 0.5);
        proc.in_events = in.clap();
        EXPECT_EQ(p->process(p.get(), &proc), CLAP_PROCESS_ERROR);
        EXPECT_EQ(host_value(p, DROP_ID), 5.0);
        EXPECT_EQ(host_value(p, MIX_ID), 0.75);
    }
}

TEST(Process, NeverActivatedAnswersErrorAfterApplyingTheEvents) {
    FakeHost host;
    PluginInstance p(library(), host);
    AudioBlock block(2, 64);
    InputEvents in;
    in.param_value(0, MIX_ID, 0.5);
    in.param_value(32, FINE_ID, 0.75);
    EXPECT_EQ(p->process(p.get(), block.process(&in)), CLAP_PROCESS_ERROR);
    EXPECT_EQ(host_value(p, MIX_ID), 0.5);
    EXPECT_EQ(host_value(p, FINE_ID), 0.75) << "a later event of the block is not lost";
    EXPECT_EQ(p->process(p.get(), nullptr), CLAP_PROCESS_ERROR);
}

// Random parameter, modulation and other events, with random ids, values
// (NaN, infinities, far out of range) and times (also past the block), over
// many blocks of random length with mode switches: the output stays finite,
// every call answers continue, and every value the host reads stays on its
// scale.
TEST(Process, SurvivesRandomEventsOverManyBlocks) {
    FakeHost host;
    PluginInstance p(library(), host);
    ASSERT_TRUE(p.activate(44100.0, 1, 1024));
    ASSERT_TRUE(p->start_processing(p.get()));
    std::mt19937 rng(1234);
    auto pick = [&](std::uint32_t n) { return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(rng); };
    const double specials[] = {NAN, INFINITY, -INFINITY, 1e300, -1e300, 1e-310, -0.0, 7.5, -3.0, 1e9};
    const double max_of[8] = {7, 3, 1, 1, 1, 3, 1, 1};
    AudioBlock block(2, 1024);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (int b = 0; b < 400; ++b) {
        const std::uint32_t frames = pick(5) == 0 ? 0 : 1 + pick(1024);
        InputEvents in;
        const std::uint32_t count = pick(12);
        for (std::uint32_t e = 0; e < count; ++e) {
            const clap_id id = pick(4) == 0 ? static_cast<clap_id>(rng()) : ALL_IDS[pick(8)];
            const double v = pick(3) == 0 ? specials[pick(10)] : std::uniform_real_distribution<double>(-0.5, 8.0)(rng);
            const std::uint32_t t = pick(6) == 0 ? static_cast<std::uint32_t>(rng()) : pick(frames + 1);
            switch (pick(3)) {
                case 0: in.param_value(t, id, v); break;
                case 1: in.param_mod(t, id, v); break;
                default: in.transport(t, clap_event_transport_t{}); break;
            }
        }
        for (std::uint32_t i = 0; i < frames; ++i) {
            block.input(0)[i] = noise(rng);
            block.input(1)[i] = noise(rng);
        }
        clap_process_t proc = *block.process(&in);
        proc.frames_count = frames;
        ASSERT_EQ(p->process(p.get(), &proc), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET) << "block " << b;
        for (std::uint32_t i = 0; i < frames; ++i)
            ASSERT_TRUE(std::isfinite(block.output(0)[i]) && std::isfinite(block.output(1)[i])) << "block " << b;
        for (int k = 0; k < 8; ++k) {
            const double v = host_value(p, ALL_IDS[k]);
            ASSERT_TRUE(v >= 0.0 && v <= max_of[k]) << "param " << k << " = " << v;
        }
        p.pump();
    }
}

}  // namespace
}  // namespace qb::testhost
