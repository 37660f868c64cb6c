/*
 * Builds single-section layout jobs and finds left edges from a galley's ink width, size.x minus
 * first_spacing.
 */
#include "editor/widgets/text_job.h"

namespace qb {

gui::LayoutJob text_job(std::string_view text, EditorFont font, gui::Colour colour, float size, float letter_spacing) {
    gui::LayoutJob job;
    job.append(std::string(text), 0.0f, gui::TextFormat{family_name(font), size, letter_spacing, colour});
    return job;
}

// For example, a galley 50 wide with spacing 2 has 48 of ink, so centred on 100 it starts at 76.
float centred_left(const gui::Galley& galley, float cx) { return cx - (galley.size.x - galley.first_spacing) / 2.0f; }

float right_aligned_left(const gui::Galley& galley, float xr) { return xr - (galley.size.x - galley.first_spacing); }

}  // namespace qb
