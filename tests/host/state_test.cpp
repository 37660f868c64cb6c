// Saving and loading through "clap.state", as a host does with its project.
#include <cstdio>
#include <random>
#include <string>

#include "host/host_fixture.h"
#include "host/state_streams.h"

namespace qb::testhost {
namespace {

const std::string CHANGED_STATE_JSON =
    R"({"version":"1.0.2","params":{"drop":{"i32":5},"engaged":{"bool":false},"fine":{"f32":-12.0},)"
    R"("formant":{"bool":true},"input":{"i32":3},"low_cut":{"f32":87.5},"mix":{"f32":0.25},"mode":{"i32":1}},)"
    R"("fields":{"editor-state-v9":"{\"size\":[720,424]}"}})";

std::string with_mode(int mode) { return R"({"params":{"mode":{"i32":)" + std::to_string(mode) + R"(}},"fields":{}})"; }

struct StateFixture : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(library().loaded()) << library().error(); }

    const clap_plugin_state_t* state() { return plugin.ext<clap_plugin_state_t>(CLAP_EXT_STATE); }
    std::uint32_t latency() { return plugin.ext<clap_plugin_latency_t>(CLAP_EXT_LATENCY)->get(plugin.get()); }

    std::vector<std::uint8_t> save(std::uint64_t step = UINT64_MAX) {
        MemoryOut out(step);
        EXPECT_TRUE(state()->save(plugin.get(), &out.stream));
        return out.bytes;
    }
    bool load(const std::vector<std::uint8_t>& bytes, std::uint64_t step = UINT64_MAX) {
        MemoryIn in(bytes, step);
        return state()->load(plugin.get(), &in.stream);
    }

    FakeHost host;
    PluginInstance plugin{library(), host};
    AudioThread audio;
};

TEST_F(StateFixture, DefaultsSaveExactlyTheDocumentAfterItsLength) {
    const auto bytes = save(3);
    ASSERT_EQ(bytes.size(), 8u + 243u);
    EXPECT_EQ(bytes, framed(DEFAULT_STATE_JSON));
}

TEST_F(StateFixture, SaveLoadSaveKeepsTheBytes) {
    ASSERT_TRUE(load(framed(CHANGED_STATE_JSON)));
    EXPECT_EQ(save(), framed(CHANGED_STATE_JSON));
    // The editor has one size: another one in a project comes back as it.
    std::string other_size = CHANGED_STATE_JSON;
    other_size.replace(other_size.find("[720,424]"), 9, "[800,500]");
    ASSERT_TRUE(load(framed(other_size)));
    EXPECT_EQ(save(), framed(CHANGED_STATE_JSON));

    // Random values, written loosely by hand, come back in the plug-in's own
    // form, and that form survives a further load into a fresh instance.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int round = 0; round < 20; ++round) {
        char json[512];
        std::snprintf(json, sizeof json,
                      R"({"params":{"drop":{"i32":%d},"engaged":{"bool":%s},"fine":{"f32":%.9g},)"
                      R"("formant":{"bool":%s},"input":{"i32":%d},"low_cut":{"f32":%.9g},"mix":{"f32":%.9g},)"
                      R"("mode":{"i32":%d}},"fields":{"editor-state-v9":"{\"size\":[%d,%d]}"}})",
                      static_cast<int>(rng() % 8), rng() % 2 ? "true" : "false", -50.0f + 100.0f * unit(rng),
                      rng() % 2 ? "true" : "false", static_cast<int>(rng() % 4), 20.0f + 230.0f * unit(rng), unit(rng),
                      static_cast<int>(rng() % 4), static_cast<int>(1 + rng() % 3000),
                      static_cast<int>(1 + rng() % 3000));
        const std::uint64_t step = 1 + rng() % 4;
        ASSERT_TRUE(load(framed(json), step)) << json;
        const auto first = save(step);

        FakeHost other_host;
        PluginInstance other(library(), other_host);
        const auto* other_state = other.ext<clap_plugin_state_t>(CLAP_EXT_STATE);
        MemoryIn in(first, step);
        ASSERT_TRUE(other_state->load(other.get(), &in.stream));
        MemoryOut out(step);
        ASSERT_TRUE(other_state->save(other.get(), &out.stream));
        EXPECT_EQ(out.bytes, first) << json;
    }
}

TEST_F(StateFixture, RefusedLoadsLeaveThePluginAsItWas) {
    ASSERT_TRUE(plugin.activate(48000.0));
    ASSERT_TRUE(load(framed(CHANGED_STATE_JSON)));
    const auto before = save();
    const std::uint32_t latency_before = latency();
    host.clear_calls();

    const std::string deep = std::string(100, '[') + std::string(100, ']');
    const std::vector<std::uint8_t> refused[] = {
        framed(""),
        framed(DEFAULT_STATE_JSON, DEFAULT_STATE_JSON.size() + 10),
        framed(DEFAULT_STATE_JSON, std::uint64_t{1} << 40),
        framed(R"({"params":{"mode":{"i32":3},"drop":{"f64":3}},"fields":{}})"),
        framed(R"({"params":{"mode":{"i32":3.0}},"fields":{}})"),
        framed(R"({"params":{"mode":{"i32":3}}})"),
        framed(with_mode(3) + "!"),
        framed(R"({"x":)" + deep + R"(,"params":{"mode":{"i32":3}},"fields":{}})"),
    };
    for (const auto& bytes : refused) EXPECT_FALSE(load(bytes)) << std::string(bytes.begin() + 8, bytes.end());
    EXPECT_EQ(save(), before);
    EXPECT_EQ(latency(), latency_before);
    EXPECT_TRUE(host.calls().empty());
}

TEST_F(StateFixture, NullArgumentsAreRefused) {
    MemoryOut out;
    MemoryIn in(framed(DEFAULT_STATE_JSON));
    EXPECT_FALSE(state()->save(nullptr, &out.stream));
    EXPECT_FALSE(state()->save(plugin.get(), nullptr));
    EXPECT_FALSE(state()->load(nullptr, &in.stream));
    EXPECT_FALSE(state()->load(plugin.get(), nullptr));
    clap_plugin_t orphan = *plugin.get();
    orphan.plugin_data = nullptr;
    EXPECT_FALSE(state()->save(&orphan, &out.stream));
    EXPECT_FALSE(state()->load(&orphan, &in.stream));
    EXPECT_TRUE(out.bytes.empty());
}

TEST_F(StateFixture, LoadBeforeActivationOnlySetsValues) {
    ASSERT_TRUE(load(framed(with_mode(3))));
    EXPECT_EQ(latency(), 0u);
    EXPECT_EQ(host.count("latency.changed"), 0);
    // The first activation builds the engines for the loaded mode.
    ASSERT_TRUE(plugin.activate(48000.0));
    EXPECT_EQ(latency(), 8192u);
    EXPECT_EQ(host.count("latency.changed"), 1);
}

TEST_F(StateFixture, LoadWhileProcessingReinitialisesAndAsksForARestart) {
    host.set_audio_thread(audio.id());
    ASSERT_TRUE(plugin.activate(48000.0));
    EXPECT_EQ(latency(), 75u);
    audio.run([&] { ASSERT_TRUE(plugin->start_processing(plugin.get())); });
    host.clear_calls();

    // Classic to HQ: the engine switches at once, without a mode fade, and
    // the new latency is reported once, by the rule for an active plug-in.
    ASSERT_TRUE(load(framed(with_mode(3))));
    EXPECT_EQ(latency(), 8192u);
    EXPECT_EQ(host.count("request_restart"), 1);
    EXPECT_EQ(host.count("latency.changed"), 0);

    ASSERT_TRUE(load(framed(with_mode(3))));
    EXPECT_EQ(host.count("request_restart"), 1);

    AudioBlock block(2, 256);
    for (std::uint32_t i = 0; i < 256; ++i) block.input(0)[i] = block.input(1)[i] = 0.1f;
    audio.run([&] { EXPECT_NE(plugin->process(plugin.get(), block.process()), CLAP_PROCESS_ERROR); });
    audio.run([&] { plugin->stop_processing(plugin.get()); });
    EXPECT_TRUE(host.off_main_thread_calls().empty());
}

TEST_F(StateFixture, LoadAfterDeactivationStillReinitialises) {
    ASSERT_TRUE(plugin.activate(48000.0));
    plugin->deactivate(plugin.get());
    host.clear_calls();
    ASSERT_TRUE(load(framed(with_mode(3))));
    EXPECT_EQ(latency(), 8192u);
    // CLAP lets an inactive plug-in announce nothing; the next activation does.
    EXPECT_EQ(host.count("request_restart"), 0);
    EXPECT_EQ(host.count("latency.changed"), 0);
    ASSERT_TRUE(plugin.activate(48000.0));
    EXPECT_EQ(host.count("latency.changed"), 1);
}

}  // namespace
}  // namespace qb::testhost

namespace qb::testhost {
namespace {

// Host modulation rides on a value for a performance; the project must keep
// the value underneath it.
TEST_F(StateFixture, SaveKeepsTheUnmodulatedValue) {
    const auto* params = plugin.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    InputEvents in;
    in.param_value(0, MIX_ID, 0.25);
    in.param_mod(0, MIX_ID, 0.5);
    params->flush(plugin.get(), in.clap(), nullptr);
    double shown = 0.0;
    ASSERT_TRUE(params->get_value(plugin.get(), MIX_ID, &shown));
    EXPECT_EQ(shown, 0.75);
    const auto bytes = save();
    const std::string json(bytes.begin() + 8, bytes.end());
    EXPECT_NE(json.find(R"("mix":{"f32":0.25})"), std::string::npos) << json;

    // A loaded project replaces the value underneath; the host's modulation
    // stays on top until the host changes it.
    ASSERT_TRUE(load(framed(CHANGED_STATE_JSON)));
    ASSERT_TRUE(params->get_value(plugin.get(), MIX_ID, &shown));
    EXPECT_EQ(shown, 0.75);
    EXPECT_EQ(save(), framed(CHANGED_STATE_JSON));
}

}  // namespace
}  // namespace qb::testhost

namespace qb::testhost {
namespace {

// A saved fine value between whole cents plays and saves as it was saved;
// only what the host shows of it is rounded to the cent.
TEST_F(StateFixture, FineBetweenWholeCentsLoadsAsSaved) {
    ASSERT_TRUE(load(framed(R"({"params":{"fine":{"f32":7.3}},"fields":{}})")));
    const std::vector<std::uint8_t> bytes = save();
    const std::string json(bytes.begin() + 8, bytes.end());
    EXPECT_NE(json.find(R"("fine":{"f32":7.3})"), std::string::npos) << json;

    const auto* params = plugin.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    double value = 0.0;
    ASSERT_TRUE(params->get_value(plugin.get(), FINE_ID, &value));
    EXPECT_EQ(value, static_cast<double>((7.3f + 50.0f) / 100.0f));
    char text[32];
    ASSERT_TRUE(params->value_to_text(plugin.get(), FINE_ID, value, text, sizeof text));
    EXPECT_STREQ(text, "+7 ct");
}

}  // namespace
}  // namespace qb::testhost
