/*
 * Lays out a job and paints it, taking the left edge from the alignment through text_job's
 * ink-width rules.
 */
#include "editor/widgets/panel_text.h"

#include "editor/widgets/text_job.h"

namespace qb {

void draw_text(Panel& panel, const gui::LayoutJob& job, Align align, float x, float top) {
    const gui::Galley galley = panel.gui.layout(job);
    float left = x;
    if (align == Align::Centre) left = centred_left(galley, x);
    if (align == Align::Right) left = right_aligned_left(galley, x);
    panel.painter.galley(gui::Vec2{left, top}, galley);
}

}  // namespace qb
