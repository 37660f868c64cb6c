#pragma once
#include <string_view>

namespace qb {

// The text without the white space (in the Unicode sense: tabs, line breaks,
// no-break and ideographic spaces...) at either end. The text must be UTF-8.
std::string_view trim_unicode_space(std::string_view text);

}  // namespace qb
