#pragma once
// The saved-state format: what the host stores with its project for one
// instance. On the wire it is an 8-byte little-endian byte count followed by
// compact JSON: {"version":..,"params":{id:{kind:value}},"fields":{key:text}}.
// Parsing checks the whole document before anything is applied, so a state
// that is refused leaves the plug-in exactly as it was.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "lib/stream_types.h"
#include "platform/clap/clap_core.h"

namespace qb::fw {
class Param;
class ParameterSet;
}  // namespace qb::fw

namespace qb {

inline constexpr const char* STATE_VERSION = "1.0.2";
// A project holds a few hundred bytes per instance; anything near this is
// damage or hostility, and is refused before a byte of it is stored.
inline constexpr std::uint64_t MAX_STATE_BYTES = 1u << 20;
// Deeper nesting than any state we write; a hostile document must not be
// able to exhaust the stack of the parser or of the value tree's destructor.
inline constexpr int MAX_STATE_DEPTH = 64;

// One saved parameter value; the alternative names the kind, written as the
// one key "f32", "i32", "bool" or "string".
using SavedParamValue = std::variant<float, std::int32_t, bool, std::string>;

struct SavedState {
    std::optional<std::string> version;  // ignored when applied
    std::map<std::string, SavedParamValue> params;
    std::map<std::string, std::string> fields;

    bool operator==(const SavedState&) const = default;
};

// The current value of every parameter of the set by its kind: a float's plain
// value, a choice's index, a switch's state, all without host modulation.
std::map<std::string, SavedParamValue> collect_saved_values(const fw::ParameterSet& set);

// The current plain values (floats unmodulated, choices by index, switches) of
// every parameter of the set, and its persisted fields.
SavedState serialize_state(const fw::ParameterSet& set);

// Compact JSON with "version", "params" and "fields" in that order and the
// keys of both maps ascending. Empty when the document cannot be written.
std::optional<std::string> write_state_json(const SavedState& state);
// Empty when the text is refused; see saved_state.cpp for what is accepted.
std::optional<SavedState> parse_state_json(std::string_view text);

// Writes the length prefix and the JSON completely, calling the stream again
// after a partial write. False when the stream refuses bytes.
bool write_state_stream(const clap_ostream_t& stream, const SavedState& state);
// Reads the length prefix and exactly that many bytes, then parses them.
// Nothing after the announced length is read.
std::optional<SavedState> read_state_stream(const clap_istream_t& stream);

// Finds a parameter of the instance by its text id; null when there is none.
using ParamLookup = std::function<fw::Param*(const std::string& id)>;

// Applies a parsed state's parameter values entry by entry: ids that name no
// parameter and values of another kind than their parameter's are skipped.
// With a stream config the smoothers of the listed parameters jump to their
// values. Allocates nothing beyond what find_param does.
void restore_values(const SavedState& state, const ParamLookup& find_param, const std::optional<StreamConfig>& config);

// restore_values, then the set's persisted fields. Always true.
bool restore_parameters(const SavedState& state, fw::ParameterSet& set, const ParamLookup& find_param,
                        const std::optional<StreamConfig>& config);

}  // namespace qb
