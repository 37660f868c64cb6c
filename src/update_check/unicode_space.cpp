/*
 * Walks the text once by code point, remembering where the first non-space starts and where the
 * last one ends.
 */
#include "update_check/unicode_space.h"

#include "platform/framework/utf8.h"

namespace qb {
namespace {

// The code points with the White_Space property.
bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::string_view trim_unicode_space(std::string_view text) {
    std::size_t begin = text.size();
    std::size_t end = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        const auto c = fw::next_code_point(text, pos);
        // A byte sequence that does not decode leaves the whole text untrimmed.
        if (!c) return text;
        if (is_unicode_space(*c)) continue;
        if (begin == text.size()) begin = start;
        end = pos;
    }
    // Empty or all-space text leaves begin not below end and gives an empty view.
    return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

}  // namespace qb
