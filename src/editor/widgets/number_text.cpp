#include "editor/widgets/number_text.h"

#include <charconv>

namespace qb {

// Not printf: a host that set a locale with a decimal comma would turn
// 12.5 into 12,5.
std::string fixed_text(float value, int decimals) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc{}) return "?";
    return std::string(text, result.ptr);
}

}  // namespace qb
