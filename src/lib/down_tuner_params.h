#pragma once
// The plug-in's eight parameters and the persisted editor size. One set per
// instance, shared by the plug-in record, the host glue and the editor.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/editor_state.h"
#include "platform/framework/param.h"

namespace qb {

inline constexpr float PARAM_SMOOTHING_MS = 20.0f;
inline constexpr const char* EDITOR_STATE_FIELD = "editor-state-v9";
inline constexpr std::uint32_t EDITOR_WIDTH = 720;
inline constexpr std::uint32_t EDITOR_HEIGHT = 424;

inline const std::array<const char*, 8> DROP_CHOICE_NAMES = {"-1 (Eb)", "-2 (D)",  "-3 (Db)", "-4 (C)",
                                                             "-5 (B)",  "-6 (Bb)", "-7 (A)",  "OCT"};
inline const std::array<const char*, 4> ENGINE_MODE_NAMES = {"Studio", "Live", "Classic", "HQ"};
inline const std::array<const char*, 4> INPUT_ROUTING_NAMES = {"Stereo", "Left", "Right", "L+R"};

enum class InputRouting : std::uint8_t { Stereo = 0, Left = 1, Right = 2, LPlusR = 3 };

std::string format_fine(float value);
std::optional<float> parse_fine(std::string_view text);
std::string format_low_cut(float value);
std::optional<float> parse_low_cut(std::string_view text);

// The editor size as it is persisted: {"size":[width,height]}. The editor
// is not resizable, but the field stays in every saved state, as projects
// have always carried it.
std::string editor_state_to_json(std::uint32_t width, std::uint32_t height);

class DownTunerParams final : public fw::ParameterSet {
  public:
    static std::shared_ptr<DownTunerParams> create();
    DownTunerParams();

    fw::ChoiceParameter drop;
    fw::ChoiceParameter mode;
    fw::BoolParameter engaged;
    fw::FloatParameter mix;
    fw::BoolParameter formant;
    fw::ChoiceParameter input;
    fw::FloatParameter fine;
    fw::FloatParameter low_cut;
    std::shared_ptr<fw::EditorState> editor_state;

    std::vector<fw::ParamEntry> parameter_map() const override;
    std::vector<std::pair<std::string, std::string>> persist_fields() const override;
    // Takes nothing from the fields: the one persisted field is the editor
    // size, which never changes.
    void restore_fields(const std::vector<std::pair<std::string, std::string>>& fields) override;

    // Retargets the ramp length of every smoother and makes it jump to its target.
    void set_sample_rate(float sample_rate);
};

}  // namespace qb
