/*
 * Tests the parameter record's outward behaviour: the order, ids and defaults of its eight
 * parameters, how each one turns a value into text and text back into a value, and that the saved
 * editor state keeps one fixed size. Each test looks parameters up by id through parameter_map, so
 * the cases go through the same entries the order test checks. Value and text cases are tables,
 * and SCOPED_TRACE names the failing row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lib/down_tuner_params.h"

using namespace qb;

namespace {

// One parse expectation. An empty value means value_from_text must refuse the text; otherwise it
// must return exactly this value, already clamped and rounded.
struct TextCase {
    const char* param;
    const char* text;
    std::optional<float> value;  // plain value after clamping; empty: refused
};

// Linear search over parameter_map. An unknown id throws, so a misspelt id in a case table fails
// loudly instead of testing some other parameter.
fw::Param& by_id(DownTunerParams& p, const std::string& id) {
    for (const auto& e : p.parameter_map())
        if (e.id == id) return *e.param;
    throw std::runtime_error("no parameter " + id);
}

}  // namespace

TEST(DownTunerParams, ListsTheEightParametersInHostOrder) {
    auto p = DownTunerParams::create();
    std::vector<std::string> ids;
    for (const auto& e : p->parameter_map()) {
        ids.push_back(e.id);
        EXPECT_EQ(e.group, "");
        EXPECT_EQ(e.param->id(), e.id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"drop", "mode", "engaged", "mix", "formant", "input", "fine", "low_cut"}));
    EXPECT_EQ(p->drop.index(), 0);
    // Index 2 of mode is Classic, going by the 0 to 3 order Studio, Live, Classic, HQ that the
    // mode-switching test uses.
    EXPECT_EQ(p->mode.index(), 2);
    EXPECT_TRUE(p->engaged.on());
    EXPECT_EQ(p->mix.value(), 1.0f);
    EXPECT_FALSE(p->formant.on());
    EXPECT_EQ(p->input.index(), 0);
    EXPECT_EQ(p->fine.value(), 0.0f);
    EXPECT_EQ(p->low_cut.value(), 20.0f);
    EXPECT_EQ(p->editor_state->width(), 720u);
    EXPECT_EQ(p->editor_state->height(), 424u);
}

// The rows pin the rounding rules: mix 0.125 shows as "12", and fine -0.3 and -0.0 both show as
// "+0 ct", never as a negative zero. Low_cut reads "Off" up to 20.5 and switches to a rounded "21
// Hz" at 20.51.
TEST(DownTunerParams, ValueTexts) {
    auto p = DownTunerParams::create();
    struct Case {
        const char* param;
        float value;
        bool with_unit;
        const char* text;
    };
    // clang-format off
    const Case cases[] = {
        {"mix", 1.0f, true, "100%"},       {"mix", 0.5f, true, "50%"},      {"mix", 0.5f, false, "50"},
        {"mix", 0.125f, false, "12"},      {"fine", 0.0f, true, "+0 ct"},   {"fine", -12.0f, true, "-12 ct"},
        {"fine", 5.0f, false, "+5"},       {"fine", -0.0f, true, "+0 ct"},  {"fine", -0.3f, true, "+0 ct"},
        {"low_cut", 20.0f, true, "Off"},   {"low_cut", 20.5f, true, "Off"}, {"low_cut", 20.51f, true, "21 Hz"},
        {"low_cut", 250.0f, true, "250 Hz"}, {"drop", 7.0f, true, "OCT"},   {"drop", 2.0f, true, "-3 (Db)"},
        {"mode", 3.0f, true, "HQ"},        {"input", 3.0f, true, "L+R"},    {"engaged", 1.0f, true, "On"},
        {"formant", 0.0f, true, "Off"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.param) + " " + c.text);
        EXPECT_EQ(by_id(*p, c.param).text_for_value(c.value, c.with_unit), c.text);
    }
}

TEST(DownTunerParams, TextParsers) {
    // Matching is case-insensitive for low_cut's "Off" and "Hz" but case-sensitive for fine's "ct"
    // and for mode names ("hq" is refused). Out-of-range numbers are clamped: 10 Hz becomes 20,
    // 1e9 becomes 250, and -80 becomes -50. Fine is rounded to whole cents, so 7.6 becomes 8,
    // while nan and inf are refused.
    auto p = DownTunerParams::create();
    // clang-format off
    const TextCase cases[] = {
        {"low_cut", "OFF", 20.0f},    {"low_cut", " off ", 20.0f}, {"low_cut", "Off", 20.0f},
        {"low_cut", "120 Hz", 120.0f}, {"low_cut", "120hz", 120.0f}, {"low_cut", "120 HZ", 120.0f},
        {"low_cut", "120", 120.0f},   {"low_cut", "Hz", {}},        {"low_cut", "10 Hz", 20.0f},
        {"low_cut", "nan", {}},       {"low_cut", "1e9", 250.0f},
        {"fine", "+7 ct", 7.0f},      {"fine", "7ct", 7.0f},        {"fine", " 7 ", 7.0f},
        {"fine", "7 CT", {}},         {"fine", "7.6", 8.0f},        {"fine", "-80", -50.0f},
        {"fine", "inf", {}},          {"fine", "-0.2", 0.0f},
        {"mix", "50 %", 0.5f},        {"mix", "50%%", 0.5f},        {"mix", " 50%", {}},
        {"mix", "250", 1.0f},         {"mix", "%", {}},
        {"engaged", "ON", 1.0f},      {"engaged", "True", 1.0f},    {"engaged", "on ", 1.0f},
        {"formant", "yes", 0.0f},     {"formant", "", 0.0f},
        {"drop", "-3 (Db)", 2.0f},    {"drop", "-3", {}},           {"drop", " OCT ", 7.0f},
        {"mode", "hq", {}},           {"mode", "Live", 1.0f},       {"input", "L+R", 3.0f},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.param) + " '" + c.text + "'");
        const auto got = by_id(*p, c.param).value_from_text(c.text);
        ASSERT_EQ(got.has_value(), c.value.has_value());
        if (c.value) {
            EXPECT_EQ(*got, *c.value);
            // A parsed zero must carry a positive sign. For example, fine "-0.2" rounds to zero
            // and must not keep the minus.
            if (*got == 0.0f) {
                EXPECT_FALSE(std::signbit(*got));
            }
        }
    }
}

// The editor is not resizable: it saves its one size, and no saved size,
// however well formed, changes it.
TEST(DownTunerParams, EditorStateFields) {
    auto p = DownTunerParams::create();
    const auto saved = p->persist_fields();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].first, "editor-state-v9");
    EXPECT_EQ(saved[0].second, R"({"size":[720,424]})");

    // Well-formed, zero, short and empty sizes are all tried, alongside an unrelated key. After
    // each restore the size and the saved fields must equal the first save.
    for (const char* text :
         {R"({"size":[800,500]})", R"({"size":[720,424]})", R"({"size":[0,500]})", R"({"size":[800]})", ""}) {
        SCOPED_TRACE(text);
        p->restore_fields({{"other", R"({"size":[9,9]})"}, {"editor-state-v9", text}});
        EXPECT_EQ(p->editor_state->width(), 720u);
        EXPECT_EQ(p->editor_state->height(), 424u);
        EXPECT_EQ(p->persist_fields(), saved);
    }
}
