/*
 * Builds the plug-in's parameter set: eight host parameters with their ranges, defaults and
 * smoothing, and text formatting and parsing for fine and low cut. It also keeps the editor size,
 * which persist_fields writes out as JSON. parameter_map hands the host glue each parameter under
 * its id. persist_fields and restore_fields carry the saved-state side. set_sample_rate retimes
 * the three smoothed parameters together.
 */
#include "lib/down_tuner_params.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/framework/text_parse.h"

namespace qb {

namespace {

// Copies a name table's C strings into the std::string list a choice parameter is built from,
// keeping the table's order as the order of the choices.
std::vector<std::string> names_of(const auto& table) { return {table.begin(), table.end()}; }

// Removes a suffix as often as it stands at the end of the text.
std::string_view strip_suffix_repeatedly(std::string_view text, std::string_view suffix) {
    // The length test comes first so substr never starts before the text; each pass drops one copy
    // of the suffix, so "-12ctct" comes back as "-12".
    while (text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix)
        text.remove_suffix(suffix.size());
    return text;
}

// Narrows the parser's double to float and passes a failed parse on as nullopt.
std::optional<float> as_float(std::optional<double> d) {
    if (!d) return std::nullopt;
    return static_cast<float>(*d);
}

}  // namespace

// Zero decimals from fw::format_fixed, then a '+' unless the text already starts with '-': 12
// gives "+12", -7 gives "-7" and 0 gives "+0".
std::string format_fine(float value) {
    std::string digits = fw::format_fixed(value, 0);
    return digits[0] == '-' ? digits : "+" + digits;
}

// Reads back what format_fine writes: blanks trimmed, any trailing "ct" removed, blanks trimmed
// again, so " -7 ct " reaches the decimal parser as "-7". The suffix match here is case-sensitive,
// unlike the one in parse_low_cut.
std::optional<float> parse_fine(std::string_view text) {
    std::string_view t = fw::trim_blanks(text);
    t = fw::trim_blanks(strip_suffix_repeatedly(t, "ct"));
    return as_float(fw::parse_decimal(t));
}

// Anything at or below 20.5 shows as "Off", so the range's 20 Hz floor reads as off; 80 shows as
// "80 Hz".
std::string format_low_cut(float value) {
    if (value <= 20.5f) return "Off";
    return fw::format_fixed(value, 0) + " Hz";
}

// Lower-cases first, so "OFF" and "80 Hz" both match. "off" maps to the 20 Hz floor that
// format_low_cut shows as Off; other text loses any trailing "hz" before the decimal parse.
std::optional<float> parse_low_cut(std::string_view text) {
    const std::string lower = fw::ascii_lower(fw::trim_blanks(text));
    if (lower == "off") return 20.0f;
    std::string_view t = strip_suffix_repeatedly(lower, "hz");
    return as_float(fw::parse_decimal(fw::trim_blanks(t)));
}

// The default editor gives {"size":[720,424]}.
std::string editor_state_to_json(std::uint32_t width, std::uint32_t height) {
    nlohmann::json j = {{"size", {width, height}}};
    return j.dump();
}

// Choice defaults are indices into the name tables: drop 0 is "-1 (Eb)", mode 2 is "Classic" and
// input 0 is "Stereo". The three float parameters share PARAM_SMOOTHING_MS, and only fine sets a
// non-zero step.
DownTunerParams::DownTunerParams()
    : drop("drop", "Drop", names_of(DROP_CHOICE_NAMES), 0),
      mode("mode", "Mode", names_of(ENGINE_MODE_NAMES), 2),
      engaged("engaged", "Engaged", true),
      mix(fw::FloatParamConfig{.id = "mix",
                               .name = "Mix",
                               .range = {0.0f, 1.0f, 1.0f},
                               .default_value = 1.0f,
                               .step = 0.0f,
                               .unit = "%",
                               .smoothing_ms = PARAM_SMOOTHING_MS,
                               .formatter = [](float v) { return fw::format_percentage(v, 0); },
                               .parser = fw::parse_percentage}),
      formant("formant", "Formant", false),
      input("input", "Input", names_of(INPUT_ROUTING_NAMES), 0),
      fine(fw::FloatParamConfig{.id = "fine",
                                .name = "Fine",
                                .range = {-50.0f, 50.0f, 1.0f},
                                .default_value = 0.0f,
                                .step = 1.0f,
                                .unit = " ct",
                                .smoothing_ms = PARAM_SMOOTHING_MS,
                                .formatter = format_fine,
                                .parser = parse_fine}),
      low_cut(fw::FloatParamConfig{.id = "low_cut",
                                   .name = "Low cut",
                                   .range = {20.0f, 250.0f, 0.5f},
                                   .default_value = 20.0f,
                                   .step = 0.0f,
                                   .unit = "",
                                   .smoothing_ms = PARAM_SMOOTHING_MS,
                                   .formatter = format_low_cut,
                                   .parser = parse_low_cut}),
      editor_state(std::make_shared<fw::EditorState>(EDITOR_WIDTH, EDITOR_HEIGHT)) {}

std::shared_ptr<DownTunerParams> DownTunerParams::create() { return std::make_shared<DownTunerParams>(); }

// The const_cast lets a const set hand out writable pointers to its own parameters; the ids match
// the ones the constructor gave.
std::vector<fw::ParamEntry> DownTunerParams::parameter_map() const {
    auto* self = const_cast<DownTunerParams*>(this);
    return {
        {"drop", &self->drop, ""}, {"mode", &self->mode, ""},       {"engaged", &self->engaged, ""},
        {"mix", &self->mix, ""},   {"formant", &self->formant, ""}, {"input", &self->input, ""},
        {"fine", &self->fine, ""}, {"low_cut", &self->low_cut, ""},
    };
}

std::vector<std::pair<std::string, std::string>> DownTunerParams::persist_fields() const {
    // Any exception from building or dumping the JSON is caught, and the call then returns no
    // fields instead of throwing.
    try {
        return {{EDITOR_STATE_FIELD, editor_state_to_json(editor_state->width(), editor_state->height())}};
    } catch (...) {
        return {};
    }
}

void DownTunerParams::restore_fields(const std::vector<std::pair<std::string, std::string>>&) {}

// Only the three float parameters have smoothers, so only mix, fine and low cut take the rate.
void DownTunerParams::set_sample_rate(float sample_rate) {
    mix.set_sample_rate(sample_rate);
    fine.set_sample_rate(sample_rate);
    low_cut.set_sample_rate(sample_rate);
}

}  // namespace qb
