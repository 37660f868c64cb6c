/*
 * Builds the delay text shown for a mode in the header badge and in the list rows; both switch on
 * mode_slot, and any slot other than 1, 2 or 3 falls to Studio.
 */
#include "editor/sections/mode_texts.h"

#include "editor/widgets/number_text.h"
#include "editor/widgets/palette.h"

namespace qb {
std::string header_badge_text(std::int32_t mode) {
    switch (mode_slot(mode)) {
        case 1: return "\u25CF LIVE // ~6 MS";
        case 2: return "\u25CF CLASSIC // ~20 MS";
        case 3: return "\u25CF HQ // PDC " + fixed_text(HQ_PDC_MS, 0) + " MS";
        default: return "\u25CF STUDIO // PDC " + fixed_text(STUDIO_PDC_MS, 1) + " MS";
    }
}

std::string row_badge_text(std::int32_t mode) {
    switch (mode_slot(mode)) {
        case 1: return "~6 MS";
        case 2: return "~20 MS";
        case 3: return "PDC " + fixed_text(HQ_PDC_MS, 0);
        default: return "PDC " + fixed_text(STUDIO_PDC_MS, 1);
    }
}

}  // namespace qb
