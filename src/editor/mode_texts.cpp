/*
 * Builds the text of the mode badges, the header's long one and the row's short one. Both switch
 * on mode_slot's result. Slots 1 and 2 give fixed latencies, slot 3 gives the HQ delay in whole
 * milliseconds, and any other slot gives the studio delay to one decimal.
 */
#include "editor/mode_texts.h"

#include <charconv>

#include "editor/palette.h"

namespace qb {
namespace {

// Not printf: a host that set a locale with a decimal comma would turn
// 12.5 into 12,5.
std::string fixed(float value, int decimals) {
    char text[32];
    // to_chars writes no terminator, so the string is cut from the buffer's start up to the
    // returned end pointer.
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
    return std::string(text, end);
}

}  // namespace

std::string header_badge_text(std::int32_t mode) {
    switch (mode_slot(mode)) {
        case 1: return "\u25CF LIVE // ~6 MS";
        case 2: return "\u25CF CLASSIC // ~20 MS";
        // Zero decimals round the delay to the nearest whole millisecond, so 42.6 would read as
        // 43.
        case 3: return "\u25CF HQ // PDC " + fixed(HQ_PDC_MS, 0) + " MS";
        default: return "\u25CF STUDIO // PDC " + fixed(STUDIO_PDC_MS, 1) + " MS";
    }
}

std::string row_badge_text(std::int32_t mode) {
    switch (mode_slot(mode)) {
        case 1: return "~6 MS";
        case 2: return "~20 MS";
        case 3: return "PDC " + fixed(HQ_PDC_MS, 0);
        default: return "PDC " + fixed(STUDIO_PDC_MS, 1);
    }
}

}  // namespace qb
