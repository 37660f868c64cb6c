// The two audio configurations, the ports they give, and the extensions
// whose answers are fixed: latency, tail, render, remote controls and the
// size queries of the GUI extension.
#include <cstring>
#include <string>

#include "host/host_fixture.h"

namespace qb::testhost {
namespace {

// One expected row per configuration and direction: config is the index handed to select, and pair
// is the id of the opposite port, which the plug-in must report as in_place_pair.
struct PortCase {
    std::uint32_t config;
    bool is_input;
    clap_id id;
    const char* name;
    std::uint32_t channels;
    const char* type;
    clap_id pair;
};

TEST(AudioPorts, EachConfigurationGivesOneMainPortEachWay) {
    FakeHost host;
    PluginInstance p(library(), host);
    ASSERT_TRUE(p);
    const auto* ports = p.ext<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    const auto* configs = p.ext<clap_plugin_audio_ports_config_t>(CLAP_EXT_AUDIO_PORTS_CONFIG);

    // clang-format off
    const PortCase cases[] = {
        {0, true, 0, "Input", 2, "stereo", 1},  {0, false, 1, "Output", 2, "stereo", 0},
        {1, true, 0, "Input", 1, "mono", 1},    {1, false, 1, "Output", 1, "mono", 0},
        {0, true, 0, "Input", 2, "stereo", 1},  // back to stereo
    };
    // clang-format on
    bool first = true;
    // The rows run stereo, then mono, then stereo again, so the last row checks that a second
    // select switches back.
    for (const PortCase& c : cases) {
        // Only the very first row skips select, so that row checks the stereo ports an instance
        // has right after init; a later row with config 0 still selects it.
        if (!first || c.config != 0) {
            ASSERT_TRUE(configs->select(p.get(), c.config));
        }
        first = false;
        SCOPED_TRACE(std::string(c.name) + " of configuration " + std::to_string(c.config));
        EXPECT_EQ(ports->count(p.get(), c.is_input), 1u);
        clap_audio_port_info_t info;
        // Filling the record with a non-zero byte pattern first means any field the plug-in leaves
        // unwritten shows up as a wrong value, not as a lucky zero.
        std::memset(&info, 0xab, sizeof(info));
        ASSERT_TRUE(ports->get(p.get(), 0, c.is_input, &info));
        EXPECT_EQ(info.id, c.id);
        EXPECT_STREQ(info.name, c.name);
        // Flags must equal exactly CLAP_AUDIO_PORT_IS_MAIN, so any extra bit fails.
        EXPECT_EQ(info.flags, static_cast<std::uint32_t>(CLAP_AUDIO_PORT_IS_MAIN));
        EXPECT_EQ(info.channel_count, c.channels);
        ASSERT_NE(info.port_type, nullptr);
        EXPECT_STREQ(info.port_type, c.type);
        EXPECT_EQ(info.in_place_pair, c.pair);
        // The record is cleared before it is filled: no stale bytes after the name.
        EXPECT_EQ(info.name[sizeof(info.name) - 1], '\0');
        // With one port each way, index 1 is already past the end and must be refused.
        EXPECT_FALSE(ports->get(p.get(), 1, c.is_input, &info));
    }
}

TEST(AudioPortsConfig, DescribesStereoAndMonoAndSelectsOnlyThose) {
    FakeHost host;
    PluginInstance p(library(), host);
    ASSERT_TRUE(p);
    const auto* configs = p.ext<clap_plugin_audio_ports_config_t>(CLAP_EXT_AUDIO_PORTS_CONFIG);
    const auto* ports = p.ext<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    ASSERT_EQ(configs->count(p.get()), 2u);

    // Row i describes configuration i, whose id must also be i: 0 is stereo with 2 channels, 1 is
    // mono with 1.
    const struct {
        const char* name;
        std::uint32_t channels;
        const char* type;
    } expected[] = {{"Stereo", 2, "stereo"}, {"Mono", 1, "mono"}};
    for (std::uint32_t i = 0; i < 2; ++i) {
        clap_audio_ports_config_t c;
        std::memset(&c, 0xab, sizeof(c));
        ASSERT_TRUE(configs->get(p.get(), i, &c));
        EXPECT_EQ(c.id, i);
        EXPECT_STREQ(c.name, expected[i].name);
        EXPECT_EQ(c.input_port_count, 1u);
        EXPECT_EQ(c.output_port_count, 1u);
        EXPECT_TRUE(c.has_main_input);
        EXPECT_EQ(c.main_input_channel_count, expected[i].channels);
        EXPECT_STREQ(c.main_input_port_type, expected[i].type);
        EXPECT_TRUE(c.has_main_output);
        EXPECT_EQ(c.main_output_channel_count, expected[i].channels);
        EXPECT_STREQ(c.main_output_port_type, expected[i].type);
    }
    clap_audio_ports_config_t c{};
    // Index 2 equals the count of 2, so it is one past the last configuration.
    EXPECT_FALSE(configs->get(p.get(), 2, &c));

    ASSERT_TRUE(configs->select(p.get(), 1));
    // Each refused id, CLAP_INVALID_ID among them, must leave the earlier mono selection in place,
    // which the port query below confirms.
    for (clap_id bad : {2u, 3u, CLAP_INVALID_ID}) EXPECT_FALSE(configs->select(p.get(), bad));
    clap_audio_port_info_t info{};
    ASSERT_TRUE(ports->get(p.get(), 0, false, &info));
    EXPECT_EQ(info.channel_count, 1u);  // still mono
}

TEST(AudioPortsConfig, MonoSelectionTakesEffectAtTheNextActivation) {
    FakeHost host;
    AudioThread audio;
    host.set_audio_thread(audio.id());
    PluginInstance p(library(), host);
    ASSERT_TRUE(p);
    const auto* configs = p.ext<clap_plugin_audio_ports_config_t>(CLAP_EXT_AUDIO_PORTS_CONFIG);
    ASSERT_TRUE(configs->select(p.get(), 1));
    // A maximum of 128 frames matches the 128-frame block processed below.
    ASSERT_TRUE(p.activate(48000.0, 1, 128));
    audio.run([&] {
        ASSERT_TRUE(p->start_processing(p.get()));
        // The block has one channel, against two in the stereo tests, so process only succeeds if
        // the mono selection reached the ports at activation.
        AudioBlock block(1, 128);
        for (std::uint32_t i = 0; i < 128; ++i) block.input(0)[i] = 0.25f;
        EXPECT_EQ(p->process(p.get(), block.process()), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
        p->stop_processing(p.get());
    });
}

TEST(FixedExtensions, LatencyTailRenderAndRemoteControls) {
    FakeHost host;
    AudioThread audio;
    host.set_audio_thread(audio.id());
    PluginInstance p(library(), host);
    ASSERT_TRUE(p);
    const auto* latency = p.ext<clap_plugin_latency_t>(CLAP_EXT_LATENCY);
    const auto* tail = p.ext<clap_plugin_tail_t>(CLAP_EXT_TAIL);
    const auto* render = p.ext<clap_plugin_render_t>(CLAP_EXT_RENDER);
    const auto* remote = p.ext<clap_plugin_remote_controls_t>(CLAP_EXT_REMOTE_CONTROLS);

    // Before any activation the latency is 0.
    EXPECT_EQ(latency->get(p.get()), 0u);
    EXPECT_EQ(tail->get(p.get()), 0u);
    EXPECT_FALSE(render->has_hard_realtime_requirement(p.get()));
    // Every mode value is accepted, including 7 and -1, which lie outside the defined modes.
    for (clap_plugin_render_mode mode : {0, 1, 7, -1}) EXPECT_TRUE(render->set(p.get(), mode)) << mode;
    EXPECT_EQ(remote->count(p.get()), 0u);
    clap_remote_controls_page_t page{};
    // With a count of 0, every index is refused, down to 0 and up to the largest 32-bit value.
    for (std::uint32_t i : {0u, 1u, 0xffffffffu}) EXPECT_FALSE(remote->get(p.get(), i, &page));

    ASSERT_TRUE(p.activate(48000.0, 1, 256));
    // The Classic latency is 3 + 0.0015 x rate, so at 48 kHz it is 3 + 72 = 75, the same formula
    // that gives 147 at 96 kHz.
    EXPECT_EQ(latency->get(p.get()), 75u);  // Classic at 48 kHz
    audio.run([&] {
        ASSERT_TRUE(p->start_processing(p.get()));
        // The tail stays 0 before, during and after processing.
        EXPECT_EQ(tail->get(p.get()), 0u);
        AudioBlock block(2, 256);
        p->process(p.get(), block.process());
        EXPECT_EQ(tail->get(p.get()), 0u);
        p->stop_processing(p.get());
    });
    EXPECT_EQ(tail->get(p.get()), 0u);
}

TEST(Gui, OffersAnEmbeddedX11EditorOfTheEditorStatesSize) {
    FakeHost host;
    PluginInstance p(library(), host);
    ASSERT_TRUE(p);
    const auto* gui = p.ext<clap_plugin_gui_t>(CLAP_EXT_GUI);
    ASSERT_NE(gui, nullptr);

    // Only the exact string "x11" with floating false is accepted; the loop below rejects a
    // trailing space, other letter case, other window systems and the empty string.
    EXPECT_TRUE(gui->is_api_supported(p.get(), "x11", false));
    for (const char* api : {"x11 ", "X11", "cocoa", "win32", "wayland", ""})
        EXPECT_FALSE(gui->is_api_supported(p.get(), api, false)) << api;
    EXPECT_FALSE(gui->is_api_supported(p.get(), "x11", true));
    EXPECT_FALSE(gui->is_api_supported(p.get(), nullptr, false));

    const char* api = nullptr;
    // Starting floating at true proves that get_preferred_api wrote false into it.
    bool floating = true;
    ASSERT_TRUE(gui->get_preferred_api(p.get(), &api, &floating));
    EXPECT_STREQ(api, "x11");
    EXPECT_FALSE(floating);
    // A null api out-pointer makes the call fail instead of writing through it.
    EXPECT_FALSE(gui->get_preferred_api(p.get(), nullptr, &floating));

    std::uint32_t w = 0, h = 0;
    ASSERT_TRUE(gui->get_size(p.get(), &w, &h));
    EXPECT_EQ(w, 720u);
    EXPECT_EQ(h, 424u);
    // The size is fixed: set_size accepts only the exact 720 x 424 reported, and any other size or
    // scale is refused, leaving get_size unchanged.
    EXPECT_TRUE(gui->set_size(p.get(), 720, 424));
    EXPECT_FALSE(gui->set_size(p.get(), 721, 424));
    EXPECT_FALSE(gui->set_scale(p.get(), 2.0));
    ASSERT_TRUE(gui->get_size(p.get(), &w, &h));
    EXPECT_EQ(w, 720u);
    EXPECT_FALSE(gui->can_resize(p.get()));
    // Show and hide are refused here, where no window has been created.
    EXPECT_FALSE(gui->show(p.get()));
    EXPECT_FALSE(gui->hide(p.get()));
}

}  // namespace
}  // namespace qb::testhost
