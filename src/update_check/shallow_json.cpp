#include "update_check/shallow_json.h"

namespace qb {
namespace {

using Json = nlohmann::json;

struct TooDeep {};

}  // namespace

Json parse_shallow_json(std::string_view text) {
    // The parser tells each array and object as it opens, with the depth of
    // its parent: the root opens at depth 0.
    const Json::parser_callback_t stop_when_too_deep = [](int depth, Json::parse_event_t event, Json&) {
        const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (opens && static_cast<std::size_t>(depth) >= MAX_JSON_DEPTH) throw TooDeep{};
        return true;
    };
    try {
        return Json::parse(text, stop_when_too_deep, false);
    } catch (const TooDeep&) {
        return Json(Json::value_t::discarded);
    }
}

}  // namespace qb
