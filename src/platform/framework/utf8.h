#pragma once
// Reading UTF-8 one code point at a time, strictly: texts from hosts, files
// and the network are checked before anything treats them as text.
#include <cstddef>
#include <optional>
#include <string_view>

namespace qb::fw {

// The code point that starts at pos, moving pos past it; none (pos unchanged)
// when the bytes there are not a well-formed sequence: overlong forms,
// surrogates and values past U+10FFFF count as malformed.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& pos);

bool is_valid_utf8(std::string_view text);

}  // namespace qb::fw
