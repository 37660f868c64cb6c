/*
 * Hands out the editor's constant data that the build links in, each blob bounded by a start
 * symbol and its _end symbol: font bytes looked up by id, and the logo as text.
 */
#include "editor/assets.h"

extern "C" {
extern const std::uint8_t qb_asset_jbm_regular[], qb_asset_jbm_regular_end[];
extern const std::uint8_t qb_asset_jbm_medium[], qb_asset_jbm_medium_end[];
extern const std::uint8_t qb_asset_jbm_bold[], qb_asset_jbm_bold_end[];
extern const std::uint8_t qb_asset_space_grotesk[], qb_asset_space_grotesk_end[];
extern const char qb_asset_logo_svg[], qb_asset_logo_svg_end[];
}

namespace qb {

std::span<const std::uint8_t> embedded_font(std::string_view id) {
    if (id == "jbm-regular") return {qb_asset_jbm_regular, qb_asset_jbm_regular_end};
    if (id == "jbm-medium") return {qb_asset_jbm_medium, qb_asset_jbm_medium_end};
    if (id == "jbm-bold") return {qb_asset_jbm_bold, qb_asset_jbm_bold_end};
    if (id == "space-grotesk") return {qb_asset_space_grotesk, qb_asset_space_grotesk_end};
    // An id that matches none of the four names gets an empty span.
    return {};
}

std::string_view embedded_logo_svg() {
    // The length is the distance between the two symbols, so the view needs no terminating
    // character.
    return std::string_view(qb_asset_logo_svg, static_cast<std::size_t>(qb_asset_logo_svg_end - qb_asset_logo_svg));
}

}  // namespace qb
