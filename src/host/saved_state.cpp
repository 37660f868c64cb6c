#include "host/saved_state.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/convert.h"
#include "platform/framework/param.h"

namespace qb {
namespace {

using Json = nlohmann::json;
// Numbers written through a single-precision tree come out as the shortest text
// that reads back as the same 32-bit float ("0.1", not "0.10000000149011612").
using JsonF32 = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t, std::uint64_t, float>;

constexpr std::size_t READ_CHUNK = 4096;

// Counts bracket nesting outside strings without building anything, so a
// document that only exists to be deep is turned away before the parser sees it.
bool nesting_within_limit(std::string_view text) {
    int depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        switch (c) {
            case '"': in_string = true; break;
            case '[':
            case '{':
                if (++depth > MAX_STATE_DEPTH) return false;
                break;
            case ']':
            case '}': --depth; break;
            default: break;
        }
    }
    return true;
}

// The value tree keeps the last of duplicate keys silently. For the three
// top-level keys and the one key of a saved value that would hide a damaged
// state, so duplicates there are noted while parsing. Top-level keys sit at
// depth 1; the key of a saved value at depth 3, below "params" (object form)
// or below the second element (array form).
struct DuplicateWatch {
    bool top_is_array = false;
    bool duplicate = false;
    std::string top_key;
    std::set<std::string> top_keys;
    std::set<std::string> value_keys;

    bool on_event(int depth, Json::parse_event_t event, const Json& parsed) {
        if (depth == 0 && event == Json::parse_event_t::array_start) top_is_array = true;
        if (event == Json::parse_event_t::object_start && depth == 2) value_keys.clear();
        if (event != Json::parse_event_t::key) return true;
        const std::string& key = parsed.get_ref<const std::string&>();
        if (depth == 1) {
            top_key = key;
            if ((key == "version" || key == "params" || key == "fields") && !top_keys.insert(key).second)
                duplicate = true;
        } else if (depth == 3 && (top_is_array || top_key == "params")) {
            if (!value_keys.insert(key).second) duplicate = true;
        }
        return true;
    }
};

std::optional<SavedParamValue> read_saved_value(const Json& j) {
    if (!j.is_object() || j.size() != 1) return std::nullopt;
    const auto it = j.begin();
    const std::string& kind = it.key();
    const Json& v = it.value();
    if (kind == "f32") {
        if (!v.is_number()) return std::nullopt;
        const double d = v.get<double>();
        // Beyond the float range the value would become infinite (and the
        // conversion itself is undefined); a parameter cannot hold it anyway.
        if (!(std::fabs(d) <= static_cast<double>(FLT_MAX))) return std::nullopt;
        return SavedParamValue{static_cast<float>(d)};
    }
    if (kind == "i32") {
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
            return SavedParamValue{static_cast<std::int32_t>(u)};
        }
        if (v.is_number_integer()) {
            const auto i = v.get<std::int64_t>();
            if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max())
                return std::nullopt;
            return SavedParamValue{static_cast<std::int32_t>(i)};
        }
        return std::nullopt;
    }
    if (kind == "bool") {
        if (!v.is_boolean()) return std::nullopt;
        return SavedParamValue{v.get<bool>()};
    }
    if (kind == "string") {
        if (!v.is_string()) return std::nullopt;
        return SavedParamValue{v.get<std::string>()};
    }
    return std::nullopt;
}

std::optional<SavedState> state_from_tree(const Json& doc) {
    const Json* version = nullptr;
    const Json* params = nullptr;
    const Json* fields = nullptr;
    if (doc.is_object()) {
        if (const auto it = doc.find("version"); it != doc.end()) version = &*it;
        if (const auto it = doc.find("params"); it != doc.end()) params = &*it;
        if (const auto it = doc.find("fields"); it != doc.end()) fields = &*it;
    } else if (doc.is_array() && doc.size() == 3) {
        version = &doc[0];
        params = &doc[1];
        fields = &doc[2];
    } else {
        return std::nullopt;
    }
    if (params == nullptr || fields == nullptr || !params->is_object() || !fields->is_object()) return std::nullopt;
    if (version != nullptr && !version->is_string()) return std::nullopt;

    SavedState state;
    if (version != nullptr) state.version = version->get<std::string>();
    for (const auto& [id, value] : params->items()) {
        auto saved = read_saved_value(value);
        if (!saved) return std::nullopt;
        state.params.emplace(id, std::move(*saved));
    }
    for (const auto& [key, value] : fields->items()) {
        if (!value.is_string()) return std::nullopt;
        state.fields.emplace(key, value.get<std::string>());
    }
    return state;
}

// The set has no integer parameters; should one appear, its value is whole
// and within range, but a damaged value must still not make the cast undefined.
std::int32_t whole_i32(float v) {
    const std::int64_t whole = saturate_i64(std::round(static_cast<double>(v)));
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(whole, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// One value as an object with its one key; a float that is not finite has no
// JSON number and is written as null.
JsonF32 write_saved_value(const SavedParamValue& value) {
    JsonF32 v;
    if (const float* f = std::get_if<float>(&value))
        v["f32"] = std::isfinite(*f) ? JsonF32(*f) : JsonF32(nullptr);
    else if (const std::int32_t* i = std::get_if<std::int32_t>(&value))
        v["i32"] = *i;
    else if (const bool* b = std::get_if<bool>(&value))
        v["bool"] = *b;
    else
        v["string"] = std::get<std::string>(value);
    return v;
}

bool write_all(const clap_ostream_t& stream, const void* data, std::uint64_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const std::int64_t n = stream.write(&stream, p, size);
        if (n <= 0 || static_cast<std::uint64_t>(n) > size) return false;
        p += n;
        size -= static_cast<std::uint64_t>(n);
    }
    return true;
}

bool read_exact(const clap_istream_t& stream, void* data, std::uint64_t size) {
    auto* p = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        const std::int64_t n = stream.read(&stream, p, size);
        if (n <= 0 || static_cast<std::uint64_t>(n) > size) return false;
        p += n;
        size -= static_cast<std::uint64_t>(n);
    }
    return true;
}

}  // namespace

std::map<std::string, SavedParamValue> collect_saved_values(const fw::ParameterSet& set) {
    std::map<std::string, SavedParamValue> values;
    for (const auto& entry : set.parameter_map()) {
        const fw::Param& p = *entry.param;
        // Host modulation is a performance, not a setting: the project keeps
        // the value the automation or the user set.
        const float value = p.unmodulated_value();
        switch (p.kind()) {
            case fw::ParamKind::Float: values.emplace(entry.id, value); break;
            case fw::ParamKind::Bool: values.emplace(entry.id, value > 0.5f); break;
            // None of our choices has ids of its own, so every choice goes by index.
            case fw::ParamKind::Choice:
            case fw::ParamKind::Int: values.emplace(entry.id, whole_i32(value)); break;
        }
    }
    return values;
}

SavedState serialize_state(const fw::ParameterSet& set) {
    SavedState state;
    state.version = STATE_VERSION;
    state.params = collect_saved_values(set);
    for (auto& [key, text] : set.persist_fields()) state.fields.emplace(std::move(key), std::move(text));
    return state;
}

std::optional<std::string> write_state_json(const SavedState& state) {
    try {
        JsonF32 params = JsonF32::object();
        for (const auto& [id, value] : state.params) params[id] = write_saved_value(value);
        Json fields = Json::object();
        for (const auto& [key, text] : state.fields) fields[key] = text;
        // The top level keeps its written order (version, params, fields), so it
        // is assembled by hand around the two sorted maps.
        std::string out = "{\"version\":";
        out += Json(state.version.value_or(STATE_VERSION)).dump();
        out += ",\"params\":";
        out += params.dump();
        out += ",\"fields\":";
        out += fields.dump();
        out += '}';
        return out;
    } catch (...) {
        // Text that is not UTF-8 cannot be written as JSON.
        return std::nullopt;
    }
}

// Accepted: one JSON value (trailing blanks only) that is an object with
// "params" and "fields" (each of the three known keys at most once, "version"
// a string when present, other keys ignored) or the array [version, params,
// fields]; every saved value an object with exactly one of "f32" (a number
// within the float range), "i32" (an integer within 32 bits), "bool" or
// "string" holding that type; every field a string. Anything else is refused.
std::optional<SavedState> parse_state_json(std::string_view text) {
    try {
        if (!nesting_within_limit(text)) return std::nullopt;
        DuplicateWatch watch;
        const Json doc = Json::parse(
            text.begin(), text.end(),
            [&watch](int depth, Json::parse_event_t event, Json& parsed) {
                return watch.on_event(depth, event, parsed);
            },
            /*allow_exceptions=*/false);
        if (doc.is_discarded() || watch.duplicate) return std::nullopt;
        return state_from_tree(doc);
    } catch (...) {
        return std::nullopt;
    }
}

bool write_state_stream(const clap_ostream_t& stream, const SavedState& state) {
    if (stream.write == nullptr) return false;
    const auto json = write_state_json(state);
    if (!json) return false;
    const std::uint64_t length = json->size();
    std::uint8_t prefix[8];
    for (int i = 0; i < 8; ++i) prefix[i] = static_cast<std::uint8_t>(length >> (8 * i));
    return write_all(stream, prefix, sizeof prefix) && write_all(stream, json->data(), length);
}

std::optional<SavedState> read_state_stream(const clap_istream_t& stream) {
    if (stream.read == nullptr) return std::nullopt;
    std::uint8_t prefix[8];
    if (!read_exact(stream, prefix, sizeof prefix)) return std::nullopt;
    std::uint64_t length = 0;
    for (int i = 0; i < 8; ++i) length |= std::uint64_t{prefix[i]} << (8 * i);
    // The prefix comes from a file we do not control: trust it for nothing
    // more than the limit, and grow the text only as bytes actually arrive.
    if (length > MAX_STATE_BYTES) return std::nullopt;
    std::string text;
    char chunk[READ_CHUNK];
    while (text.size() < length) {
        const std::uint64_t want = std::min<std::uint64_t>(READ_CHUNK, length - text.size());
        if (!read_exact(stream, chunk, want)) return std::nullopt;
        text.append(chunk, want);
    }
    return parse_state_json(text);
}

void restore_values(const SavedState& state, const ParamLookup& find_param, const std::optional<StreamConfig>& config) {
    for (const auto& [id, value] : state.params) {
        fw::Param* p = find_param(id);
        if (p == nullptr) continue;
        // set_value clamps into the parameter's range, so an edited project
        // cannot push a filter or a gain outside what the controls allow.
        switch (p->kind()) {
            case fw::ParamKind::Float:
                if (const float* f = std::get_if<float>(&value)) p->set_value(*f);
                break;
            case fw::ParamKind::Bool:
                if (const bool* b = std::get_if<bool>(&value)) p->set_value(*b ? 1.0f : 0.0f);
                break;
            case fw::ParamKind::Choice:
            case fw::ParamKind::Int:
                // A "string" value would name a choice id; our choices have none.
                if (const std::int32_t* i = std::get_if<std::int32_t>(&value)) p->set_value(static_cast<float>(*i));
                break;
        }
        if (config) p->set_sample_rate(config->sample_rate);
    }
}

bool restore_parameters(const SavedState& state, fw::ParameterSet& set, const ParamLookup& find_param,
                        const std::optional<StreamConfig>& config) {
    restore_values(state, find_param, config);
    set.restore_fields({state.fields.begin(), state.fields.end()});
    return true;
}

}  // namespace qb
