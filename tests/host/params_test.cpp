// "clap.params" as a host sees it: the eight parameters' information, their
// values with modulation on top of automation, value texts both ways, and
// the flush outside and inside processing.
#include <cmath>
#include <cstring>
#include <string>

#include "host/process_fixture.h"

namespace qb::testhost {
namespace {

TEST(ParamInfo, ListsTheEightParametersInOrder) {
    struct Row {
        clap_id id;
        const char* name;
        std::uint32_t flags;
        double max;
        double def;
    };
    // clang-format off
    const Row rows[] = {
        {DROP_ID, "Drop", 0x421, 7, 0},
        {MODE_ID, "Mode", 0x421, 3, 2},  // the index itself, not 2/3 in single precision times 3
        {ENGAGED_ID, "Engaged", 0x421, 1, 1},
        {MIX_ID, "Mix", 0x420, 1, 1},
        {FORMANT_ID, "Formant", 0x421, 1, 0},
        {INPUT_ID, "Input", 0x421, 3, 0},
        {FINE_ID, "Fine", 0x420, 1, 0.5},
        {LOW_CUT_ID, "Low cut", 0x420, 1, 0},
    };
    // clang-format on
    FakeHost host;
    PluginInstance p(library(), host);
    const auto* params = params_of(p.get());
    ASSERT_EQ(params->count(p.get()), 8u);
    for (std::uint32_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(rows[i].name);
        clap_param_info_t info;
        std::memset(&info, 0xAB, sizeof info);
        ASSERT_TRUE(params->get_info(p.get(), i, &info));
        EXPECT_EQ(info.id, rows[i].id);
        EXPECT_STREQ(info.name, rows[i].name);
        EXPECT_EQ(info.flags, rows[i].flags);
        EXPECT_EQ(info.cookie, nullptr);
        EXPECT_STREQ(info.module, "");
        EXPECT_EQ(info.module[sizeof info.module - 1], '\0') << "every byte is cleared first";
        EXPECT_EQ(info.min_value, 0.0);
        EXPECT_EQ(info.max_value, rows[i].max);
        EXPECT_EQ(info.default_value, rows[i].def);
        EXPECT_EQ(host_value(p, rows[i].id), rows[i].def) << "a new instance stands at its defaults";
    }
    clap_param_info_t info{};
    EXPECT_FALSE(params->get_info(p.get(), 8, &info));
    EXPECT_FALSE(params->get_info(p.get(), 0, nullptr));
    double v = 0.0;
    EXPECT_FALSE(params->get_value(p.get(), 12345, &v));
    EXPECT_FALSE(params->get_value(p.get(), MIX_ID, nullptr));
}

TEST(ParamInfo, TextsBothWaysForAllEight) {
    FakeHost host;
    PluginInstance p(library(), host);
    const auto* params = params_of(p.get());
    struct ToText {
        clap_id id;
        double value;
        const char* text;
    };
    // clang-format off
    const ToText to_text[] = {
        {DROP_ID, 0, "-1 (Eb)"},     {DROP_ID, 7, "OCT"},       {DROP_ID, 2.4, "-3 (Db)"},
        {MODE_ID, 3, "HQ"},          {MODE_ID, 1, "Live"},      {ENGAGED_ID, 1, "On"},
        {ENGAGED_ID, 0, "Off"},      {MIX_ID, 1, "100%"},       {MIX_ID, 0.5, "50%"},
        {FORMANT_ID, 0, "Off"},      {INPUT_ID, 3, "L+R"},      {INPUT_ID, 1, "Left"},
        {FINE_ID, 0.5, "+0 ct"},     {FINE_ID, 0.38, "-12 ct"}, {FINE_ID, 1, "+50 ct"},
        {LOW_CUT_ID, 0, "Off"},      {LOW_CUT_ID, 1, "250 Hz"}, {DROP_ID, NAN, "-1 (Eb)"},
        {MIX_ID, 1e300, "100%"},     {MIX_ID, -1e300, "0%"},
    };
    // clang-format on
    for (const ToText& c : to_text) {
        char buf[64];
        ASSERT_TRUE(params->value_to_text(p.get(), c.id, c.value, buf, sizeof buf)) << c.text;
        EXPECT_STREQ(buf, c.text);
    }
    struct FromText {
        clap_id id;
        const char* text;
        bool ok;
        double value;
    };
    // clang-format off
    const FromText from_text[] = {
        {DROP_ID, "-3 (Db)", true, 2.0},
        {DROP_ID, "-3", false, 0},
        {MODE_ID, "HQ", true, 3},
        {MODE_ID, "hq", false, 0},
        {ENGAGED_ID, "ON", true, 1},
        {ENGAGED_ID, "yes", true, 0},
        {FORMANT_ID, "True", true, 1},
        {MIX_ID, "50 %", true, 0.5},
        {MIX_ID, "50%%", true, 0.5},
        {MIX_ID, " 50%", false, 0},
        {INPUT_ID, "Right", true, 2.0},
        {FINE_ID, "+7 ct", true, static_cast<double>(57.0f / 100.0f)},
        {FINE_ID, "7 CT", false, 0},
        {LOW_CUT_ID, "off", true, 0},
        {LOW_CUT_ID, "250 Hz", true, 1},
        {LOW_CUT_ID, "Hz", false, 0},
        {LOW_CUT_ID, "\xff" "120", false, 0},
        {MODE_ID, "\xc0\xaf", false, 0},  // overlong encoding
        {12345, "1", false, 0},
    };
    // clang-format on
    for (const FromText& c : from_text) {
        double v = -7.0;
        EXPECT_EQ(params->text_to_value(p.get(), c.id, c.text, &v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : -7.0) << c.text << ": a failure leaves the output alone";
    }
}

// Every step of every stepped parameter is a whole number on the host side,
// both ways: set, read back, shown and parsed.
TEST(ParamValues, SteppedValuesAreWholeNumbers) {
    FakeHost host;
    PluginInstance p(library(), host);
    const auto* params = params_of(p.get());
    const std::pair<clap_id, std::uint32_t> stepped[] = {
        {DROP_ID, 7}, {MODE_ID, 3}, {ENGAGED_ID, 1}, {FORMANT_ID, 1}, {INPUT_ID, 3}};
    for (const auto& [id, steps] : stepped) {
        for (std::uint32_t index = 0; index <= steps; ++index) {
            SCOPED_TRACE(testing::Message() << id << " at " << index);
            const double v = index;
            flush_values(p.get(), {{id, v}});
            EXPECT_EQ(host_value(p, id), v);
            char text[64];
            ASSERT_TRUE(params->value_to_text(p.get(), id, v, text, sizeof text));
            double parsed = -1.0;
            ASSERT_TRUE(params->text_to_value(p.get(), id, text, &parsed));
            EXPECT_EQ(parsed, v);
        }
    }
    // Between two steps the value lands on the nearer one, halves upwards.
    flush_values(p.get(), {{DROP_ID, 2.4}});
    EXPECT_EQ(host_value(p, DROP_ID), 2.0);
    flush_values(p.get(), {{DROP_ID, 2.5}});
    EXPECT_EQ(host_value(p, DROP_ID), 3.0);
}

TEST(ParamInfo, ValueToTextCutsAtTheCapacity) {
    FakeHost host;
    PluginInstance p(library(), host);
    const auto* params = params_of(p.get());
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    ASSERT_TRUE(params->value_to_text(p.get(), DROP_ID, 7, buf, 3));
    EXPECT_STREQ(buf, "OC");
    std::memset(buf, 'x', sizeof buf);
    ASSERT_TRUE(params->value_to_text(p.get(), DROP_ID, 7, buf, 0));
    EXPECT_EQ(buf[0], 'x');
    EXPECT_FALSE(params->value_to_text(p.get(), DROP_ID, 7, nullptr, 8));
    EXPECT_FALSE(params->value_to_text(p.get(), 12345, 7, buf, 8));
    double v = 0.0;
    EXPECT_FALSE(params->text_to_value(p.get(), MODE_ID, nullptr, &v));
}

// Modulation rides on the automated value: a later value event keeps the
// offset, and the host reads the sum, clamped into the range.
TEST(ParamValues, ModulationOnTopOfAutomation) {
    FakeHost host;
    PluginInstance p(library(), host);
    ASSERT_TRUE(p.activate());
    ASSERT_TRUE(p->start_processing(p.get()));
    AudioBlock block(2, 64);
    struct Step {
        bool mod;
        clap_id id;
        double v;
        double expect;
    };
    // clang-format off
    const Step steps[] = {
        {false, MIX_ID, 0.5, 0.5},   {true, MIX_ID, 0.25, 0.75}, {false, MIX_ID, 0.25, 0.5},
        {false, MIX_ID, 0.9, 1.0},   {true, MIX_ID, 0.0, static_cast<double>(0.9f)},
        {true, MIX_ID, NAN, static_cast<double>(0.9f)},
        {false, MODE_ID, MODE_LIVE, 1.0},
        {true, MODE_ID, 1.0, 2.0},  // one step up: Classic
        {true, MODE_ID, -5.0, 0.0},           // clamped at Studio
        {false, MODE_ID, 3.0, 0.0},  // HQ minus five steps is still Studio
    };
    // clang-format on
    for (const Step& s : steps) {
        InputEvents in;
        if (s.mod)
            in.param_mod(10, s.id, s.v);
        else
            in.param_value(10, s.id, s.v);
        ASSERT_EQ(p->process(p.get(), block.process(&in)), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
        EXPECT_EQ(host_value(p, s.id), s.expect) << (s.mod ? "mod " : "value ") << s.v;
    }
}

// A change is reported to the main thread (and a glide started) only when
// what plays changes: modulation swallowed by the clamp or by a choice's
// rounding, and a value the parameter already has, tell nobody.
TEST(ParamValues, OnlyEffectiveChangesAreReported) {
    FakeHost host;
    AudioThread audio;
    host.set_audio_thread(audio.id());
    PluginInstance p(library(), host);
    ASSERT_TRUE(p.activate());
    audio.run([&] { ASSERT_TRUE(p->start_processing(p.get())); });
    struct Step {
        const char* what;
        bool mod;
        clap_id id;
        double v;
        bool reported;
    };
    const Step steps[] = {
        {"mix already at 1", false, MIX_ID, 1.0, false},
        {"mix pushed past its top", true, MIX_ID, 0.25, false},
        {"further past its top", true, MIX_ID, 0.5, false},
        {"mode a third of a step up", true, MODE_ID, 0.3, false},
        {"mode a whole step down", true, MODE_ID, -1.0, true},
        {"mix pulled down", true, MIX_ID, -0.5, true},
        {"mix set where it stands", false, MIX_ID, 1.0, false},
        {"mix set lower", false, MIX_ID, 0.75, true},
    };
    for (const Step& s : steps) {
        host.clear_calls();
        InputEvents in;
        if (s.mod)
            in.param_mod(0, s.id, s.v);
        else
            in.param_value(0, s.id, s.v);
        audio.run([&] {
            AudioBlock block(2, 64);
            ASSERT_EQ(p->process(p.get(), block.process(&in)), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
        });
        EXPECT_EQ(host.count("request_callback"), s.reported ? 1 : 0) << s.what;
        p->on_main_thread(p.get());
    }
    EXPECT_EQ(host_value(p, MODE_ID), 1.0);  // Classic one step down
    EXPECT_EQ(host_value(p, MIX_ID), 0.25);
    audio.run([&] { p->stop_processing(p.get()); });
}

// Outside processing the host sends its changes through flush; transport
// events mean nothing there. While processing it may flush on the audio thread.
TEST(ParamValues, FlushAppliesHostValuesWithAndWithoutProcessing) {
    FakeHost host;
    PluginInstance p(library(), host);
    const auto* params = params_of(p.get());
    InputEvents in;
    in.param_value(0, MIX_ID, 0.25);
    in.transport(5, clap_event_transport_t{});
    in.param_mod(99999, FINE_ID, 0.12);  // +12 cents
    OutputEvents out;
    params->flush(p.get(), in.clap(), out.clap());
    EXPECT_EQ(host_value(p, MIX_ID), 0.25);
    EXPECT_EQ(host_value(p, FINE_ID), static_cast<double>((12.0f + 50.0f) / 100.0f));
    EXPECT_TRUE(out.events().empty());

    AudioThread audio;
    host.set_audio_thread(audio.id());
    ASSERT_TRUE(p.activate());
    audio.run([&] { ASSERT_TRUE(p->start_processing(p.get())); });
    InputEvents more;
    more.param_value(0, DROP_ID, 7.0);
    audio.run([&] { params->flush(p.get(), more.clap(), nullptr); });
    EXPECT_EQ(host_value(p, DROP_ID), 7.0);
    params->flush(nullptr, more.clap(), nullptr);
    audio.run([&] { p->stop_processing(p.get()); });
    p.pump();
}

}  // namespace
}  // namespace qb::testhost
