// The saved-state format on its own: bytes written, what parsing refuses and
// tolerates, and how a parsed state lands in a parameter set.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "host/saved_state.h"
#include "host/state_streams.h"
#include "lib/down_tuner_params.h"

using namespace qb;

namespace {

using testhost::framed;
using testhost::MemoryIn;
using testhost::MemoryOut;
// Tests the state format from both ends. Parameter sets are serialized to JSON, framed onto memory
// streams, read back, parsed and restored into fresh sets. The checks cover the exact bytes
// written, stream transfers cut into small pieces, failing or null streams, malformed input, and
// input that is clamped or ignored rather than refused. The memory streams record how far they
// were read and the largest single request, which lets a test prove what the reader touched.
const std::string& DEFAULT_JSON = testhost::DEFAULT_STATE_JSON;

// Builds a lookup that scans the set's parameter map by id and yields nullptr for an unknown id;
// it captures the set by reference, so the set must outlive the returned lookup.
ParamLookup lookup_in(DownTunerParams& set) {
    return [&set](const std::string& id) -> fw::Param* {
        for (const auto& e : set.parameter_map())
            if (e.id == id) return e.param;
        return nullptr;
    };
}

// Unwraps the written JSON with value(), so a write that produces nothing throws inside the test
// instead of comparing as an empty string.
std::string saved_json(const DownTunerParams& set) { return write_state_json(serialize_state(set)).value(); }

// A state document around one "params" body and one "fields" body.
std::string doc(const std::string& params, const std::string& fields = "{}") {
    // Only the two bodies vary; the version is fixed. For example, doc("{}") gives
    // {"version":"1.0.2","params":{},"fields":{}}.
    return R"({"version":"1.0.2","params":)" + params + R"(,"fields":)" + fields + "}";
}

}  // namespace

TEST(SavedState, DefaultsWriteTheExactDocument) {
    auto set = DownTunerParams::create();
    // The length is pinned before the content, so a change in size fails with a short message
    // before the full text diff.
    ASSERT_EQ(DEFAULT_JSON.size(), 243u);
    EXPECT_EQ(saved_json(*set), DEFAULT_JSON);

    MemoryOut out;
    ASSERT_TRUE(write_state_stream(out.stream, serialize_state(*set)));
    EXPECT_EQ(out.bytes, framed(DEFAULT_JSON));
    // The framed bytes start with 0xf3, the same first byte the refused "prefix cut short" case
    // begins with.
    EXPECT_EQ(out.bytes[0], 0xf3);
}

// Each float is written as the shortest text that reads back as the same single-precision value:
// -50 keeps its ".0", 1e-7 becomes 1e-07, and NaN is written as null.
TEST(SavedState, FloatsAreWrittenAsShortestSinglePrecisionText) {
    SavedState s;
    s.params = {{"a", 0.1f}, {"b", 0.75f}, {"c", -50.0f}, {"d", 1e-7f}, {"e", std::numeric_limits<float>::quiet_NaN()}};
    EXPECT_EQ(write_state_json(s).value(),
              R"({"version":"1.0.2","params":{"a":{"f32":0.1},"b":{"f32":0.75},"c":{"f32":-50.0},)"
              R"("d":{"f32":1e-07},"e":{"f32":null}},"fields":{}})");
}

TEST(SavedState, RandomValuesRoundTripThroughByteAtATimeStreams) {
    // A fixed seed makes every round and every chunk size reproducible.
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
        auto set = DownTunerParams::create();
        for (const auto& e : set->parameter_map())
            e.param->set_normalized(std::uniform_real_distribution<float>(0.0f, 1.0f)(rng));

        MemoryOut out;
        // Each write call accepts 1 to 5 bytes, so the writer must loop over partial writes. The
        // reader below gets its own 1-to-5 chunking, which forces the frame prefix to be
        // reassembled across calls.
        out.step = 1 + rng() % 5;
        ASSERT_TRUE(write_state_stream(out.stream, serialize_state(*set)));

        MemoryIn in(out.bytes, 1 + rng() % 5);
        const auto state = read_state_stream(in.stream);
        ASSERT_TRUE(state);
        auto restored = DownTunerParams::create();
        restore_parameters(*state, *restored, lookup_in(*restored), std::nullopt);

        for (const auto& e : set->parameter_map()) {
            const auto other = lookup_in(*restored)(e.id);
            // Exact equality: a value must come back bit for bit, not just near.
            EXPECT_EQ(other->value(), e.param->value()) << e.id;
        }
        EXPECT_EQ(saved_json(*restored), saved_json(*set));
        // The reader consumed the whole frame and nothing was left over.
        EXPECT_EQ(in.pos, in.bytes.size());
    }
}

TEST(SavedState, ReadsNothingBeyondTheAnnouncedLength) {
    auto bytes = framed(DEFAULT_JSON);
    bytes.insert(bytes.end(), {'x', 'y', 'z'});
    MemoryIn in(bytes);
    ASSERT_TRUE(read_state_stream(in.stream));
    // The prefix takes 8 bytes before the body. The three trailing bytes stay unread.
    EXPECT_EQ(in.pos, 8 + DEFAULT_JSON.size());
}

TEST(SavedState, StreamFailuresFailTheSave) {
    const auto state = serialize_state(*DownTunerParams::create());
    for (int fail_at : {0, 1, 3}) {
        MemoryOut out;
        // With 100 bytes per call, the 8-byte prefix and the body take several calls, so the error
        // can land at different points in the transfer.
        out.step = 100;
        out.calls_until_error = fail_at;
        EXPECT_FALSE(write_state_stream(out.stream, state)) << fail_at;
    }
    MemoryOut zero;
    zero.step = 0;  // a stream that accepts nothing must not loop forever
    EXPECT_FALSE(write_state_stream(zero.stream, state));
    // Streams with null callbacks must be refused, not called.
    clap_ostream_t no_write{nullptr, nullptr};
    EXPECT_FALSE(write_state_stream(no_write, state));
    clap_istream_t no_read{nullptr, nullptr};
    EXPECT_FALSE(read_state_stream(no_read));

    SavedState bad_text;
    // The bytes 0xff 0xfe are not valid UTF-8, so producing JSON from this field fails.
    bad_text.fields = {{"editor-state-v9", "\xff\xfe"}};
    EXPECT_FALSE(write_state_json(bad_text));
}

TEST(SavedState, RefusedStates) {
    // 65 nested arrays, one level past the 64 that NestingUpToTheLimitIsParsed shows are accepted.
    const std::string deep = std::string(65, '[') + std::string(65, ']');
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"length 0", framed("")},
        {"length beyond the data", framed(DEFAULT_JSON, DEFAULT_JSON.size() + 1)},
        {"prefix cut short", {0xf3, 0x00, 0x00}},
        {"length above 1 MiB", framed(DEFAULT_JSON, MAX_STATE_BYTES + 1)},
        {"length near 2^64", framed(DEFAULT_JSON, UINT64_MAX)},
        {"unknown value key", framed(doc(R"({"drop":{"f64":3}})"))},
        {"float for an integer", framed(doc(R"({"mode":{"i32":1.0}})"))},
        {"integer beyond 32 bits", framed(doc(R"({"mode":{"i32":2147483648}})"))},
        {"integer below 32 bits", framed(doc(R"({"mode":{"i32":-2147483649}})"))},
        {"number beyond float range", framed(doc(R"({"mix":{"f32":1e39}})"))},
        {"null float", framed(doc(R"({"mix":{"f32":null}})"))},
        {"bool as number", framed(doc(R"({"engaged":{"bool":1}})"))},
        {"string as number", framed(doc(R"({"drop":{"string":3}})"))},
        {"two value keys", framed(doc(R"({"mix":{"f32":1,"i32":1}})"))},
        {"repeated value key", framed(doc(R"({"mix":{"f32":1,"f32":0}})"))},
        {"empty value", framed(doc(R"({"mix":{}})"))},
        {"bare value", framed(doc(R"({"mix":1.0})"))},
        {"missing params", framed(R"({"version":"1.0.2","fields":{}})")},
        {"missing fields", framed(R"({"version":"1.0.2","params":{}})")},
        {"repeated params", framed(R"({"params":{},"params":{},"fields":{}})")},
        {"version not a string", framed(R"({"version":1,"params":{},"fields":{}})")},
        {"field not a string", framed(doc("{}", R"({"editor-state-v9":{"size":[1,2]}})"))},
        {"params not an object", framed(R"({"params":[],"fields":{}})")},
        {"trailing garbage", framed(DEFAULT_JSON + " x")},
        {"two documents", framed(DEFAULT_JSON + DEFAULT_JSON)},
        {"not JSON", framed("quillbend")},
        {"scalar document", framed("3")},
        {"short array", framed(R"(["1.0.2",{}])")},
        {"too deep", framed(deep)},
        {"too deep inside an ignored key", framed(R"({"x":)" + deep + R"(,"params":{},"fields":{}})")},
        {"invalid UTF-8", framed("{\"version\":\"\xff\",\"params\":{},\"fields\":{}}")},
    };
    for (const auto& c : cases) {
        MemoryIn in(c.bytes);
        // The cases cover a bad frame, values of the wrong type or out of 32-bit or float range, a
        // malformed document structure, and broken JSON; each must be refused.
        EXPECT_FALSE(read_state_stream(in.stream)) << c.name;
        // The announced length is never trusted for more than the limit.
        EXPECT_LE(in.largest_request, 4096u) << c.name;
    }
}

// Each case must parse and restore successfully. Out-of-range values are clamped: mix 5 becomes
// 1.0, low_cut 30000 becomes 250, drop 99 becomes 7, mode -3 becomes 0. Values of an unusable kind
// leave the parameter at the value the test expects: drop 0 and mix 1.0. The editor width stays
// 720 whatever the field holds.
TEST(SavedState, ToleratedStates) {
    struct Case {
        const char* name;
        std::string json;
        const char* id;  // parameter to look at; null: editor size
        float expected;
    };
    const Case cases[] = {
        {"older version", doc(R"({"drop":{"i32":3}})"), "drop", 3.0f},
        {"no version", R"({"params":{"drop":{"i32":3}},"fields":{}})", "drop", 3.0f},
        {"unknown id", doc(R"({"gain":{"f32":1.0},"mode":{"i32":1}})"), "mode", 1.0f},
        {"float for a choice", doc(R"({"drop":{"f32":3.0}})"), "drop", 0.0f},
        {"choice by id", doc(R"({"drop":{"string":"x"}})"), "drop", 0.0f},
        {"bool for a float", doc(R"({"mix":{"bool":false}})"), "mix", 1.0f},
        {"integer for a float", doc(R"({"mix":{"f32":0}})"), "mix", 0.0f},
        {"mix above range", doc(R"({"mix":{"f32":5}})"), "mix", 1.0f},
        {"low cut above range", doc(R"({"low_cut":{"f32":30000}})"), "low_cut", 250.0f},
        {"fine between cents, kept", doc(R"({"fine":{"f32":-7.4}})"), "fine", -7.4f},
        {"choice index above range", doc(R"({"drop":{"i32":99}})"), "drop", 7.0f},
        {"choice index below range", doc(R"({"mode":{"i32":-3}})"), "mode", 0.0f},
        {"array form", R"(["0.9",{"mode":{"i32":3}},{}])", "mode", 3.0f},
        {"unknown top-level keys", R"({"extra":[1,{"a":2}],"extra":0,"params":{"mode":{"i32":0}},"fields":{}})", "mode",
         0.0f},
        {"trailing blanks", doc(R"({"mode":{"i32":1}})") + " \t\r\n", "mode", 1.0f},
        {"size kept without the field", doc("{}"), nullptr, 720.0f},
        {"another size, ignored", doc("{}", R"({"editor-state-v9":"{\"size\":[800,500]}"})"), nullptr, 720.0f},
        {"unreadable size", doc("{}", R"({"editor-state-v9":"{\"size\":[800]}"})"), nullptr, 720.0f},
        {"zero size", doc("{}", R"({"editor-state-v9":"{\"size\":[0,500]}"})"), nullptr, 720.0f},
        {"oversized", doc("{}", R"({"editor-state-v9":"{\"size\":[16385,500]}"})"), nullptr, 720.0f},
        {"other field", doc("{}", R"({"other":"x"})"), nullptr, 720.0f},
    };
    for (const auto& c : cases) {
        MemoryIn in(framed(c.json));
        const auto state = read_state_stream(in.stream);
        ASSERT_TRUE(state) << c.name;
        auto set = DownTunerParams::create();
        EXPECT_TRUE(restore_parameters(*state, *set, lookup_in(*set), std::nullopt));
        // A null id means the case checks the editor width instead of a parameter.
        const float got = c.id ? lookup_in(*set)(c.id)->value() : static_cast<float>(set->editor_state->width());
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// The outer object, the {"y": object and 62 arrays make exactly 64 levels. Wrapping the arrays in
// one more pair of brackets makes 65, and that document is refused.
TEST(SavedState, NestingUpToTheLimitIsParsed) {
    // 64 levels in an ignored key, brackets inside strings not counted.
    const std::string nested = std::string(62, '[') + std::string(62, ']');
    const std::string json = R"({"x":{"y":)" + nested + R"(},"params":{"mode":{"i32":3}},"fields":{"k":"[[[[{{{{"}})";
    ASSERT_TRUE(parse_state_json(json));
    EXPECT_FALSE(parse_state_json(R"({"x":{"y":[)" + nested + R"(]},"params":{},"fields":{}})"));
}

// Restoring with no stream config starts a glide from the old value 1.0 over 960 steps, which is
// 20 ms at the set's 48000 Hz. With a config at 44100 Hz, the smoother jumps to 0.25 and its ramp
// length becomes 882 steps, also 20 ms, at the config's rate.
TEST(SavedState, SmoothersJumpOnlyWithAStreamConfig) {
    const auto state = parse_state_json(doc(R"({"mix":{"f32":0.25}})")).value();
    for (const bool activated : {false, true}) {
        auto set = DownTunerParams::create();
        set->set_sample_rate(48000.0f);
        std::optional<StreamConfig> config;
        if (activated) config = StreamConfig{44100.0f, 1, 512, ProcessMode::Realtime};
        // The config decides between a jump and a glide, independent of the rate set earlier on
        // the parameter set.
        restore_parameters(state, *set, lookup_in(*set), config);
        EXPECT_EQ(set->mix.value(), 0.25f);
        if (activated) {
            EXPECT_EQ(set->mix.smoother().current(), 0.25f);
            EXPECT_EQ(set->mix.smoother().ramp_steps(), 882);
        } else {
            EXPECT_EQ(set->mix.smoother().current(), 1.0f);  // glides from the old value
            EXPECT_EQ(set->mix.smoother().steps_left(), 960);
        }
    }
}
