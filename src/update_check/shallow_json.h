#pragma once
// JSON from outside (the maker's answer, the cache file) is read only when it
// nests no deeper than anything we read needs: a deep stack of brackets costs
// the parser far more memory and time than its bytes suggest, and nothing in
// it could be of use.
#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qb {

// The versions list needs two levels and the cache one; this leaves the maker
// room to add entries of its own.
inline constexpr std::size_t MAX_JSON_DEPTH = 8;

// The parsed text, or a discarded value when it is not JSON or opens more
// than MAX_JSON_DEPTH arrays and objects inside one another; the parse stops
// at the first level too deep.
nlohmann::json parse_shallow_json(std::string_view text);

}  // namespace qb
