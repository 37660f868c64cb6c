#include "platform/framework/web_link.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

#include "platform/framework/utf8.h"

namespace qb::fw {
namespace {

// Every code point of the general categories Cc, Cf, Zl, Zp and Zs, as
// ranges in ascending order. Generated once from UnicodeData.txt of the
// Unicode 15.0 character database (Debian's unicode-data package), merging
// consecutive code points of those categories into one range.
constexpr std::array<std::pair<char32_t, char32_t>, 25> INVISIBLE_OR_SPACING_RANGES{{
    {0x0000, 0x0020},   {0x007F, 0x00A0},   {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},
    {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x1680, 0x1680},
    {0x180E, 0x180E},   {0x2000, 0x200F},   {0x2028, 0x202F},   {0x205F, 0x2064},   {0x2066, 0x206F},
    {0x3000, 0x3000},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
}};

// Controls, format characters (direction overrides, zero widths) and
// separators: each either is not seen or changes how the characters around
// it are seen, so the link shown would not be the link opened.
bool is_invisible_or_spacing(char32_t c) {
    const auto after = std::upper_bound(INVISIBLE_OR_SPACING_RANGES.begin(), INVISIBLE_OR_SPACING_RANGES.end(), c,
                                        [](char32_t v, const auto& range) { return v < range.first; });
    return after != INVISIBLE_OR_SPACING_RANGES.begin() && c <= std::prev(after)->second;
}

}  // namespace

bool is_openable_web_link(std::string_view url) {
    constexpr std::string_view SCHEME = "https://";
    // Exactly this prefix, so no other scheme, spelling or leading character
    // passes.
    if (!url.starts_with(SCHEME) || url.size() == SCHEME.size() || url.size() > MAX_WEB_LINK_BYTES) return false;
    std::size_t pos = 0;
    while (pos < url.size()) {
        const auto c = next_code_point(url, pos);
        if (!c || is_invisible_or_spacing(*c)) return false;
    }
    return true;
}

}  // namespace qb::fw
