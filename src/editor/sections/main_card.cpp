/*
 * Draws the large card behind the sections: a two-colour card body, an outline, a faint line
 * inside the top edge, and a screw in each corner.
 */
#include "editor/sections/main_card.h"

#include "editor/widgets/card.h"

namespace qb {
namespace {

const gui::Rect MAIN_CARD = gui::Rect::from_corners(10.0f, 92.0f, 710.0f, 382.0f);
constexpr float RADIUS = 18.0f;
// Each screw sits 6 pixels in from a corner of MAIN_CARD.
constexpr gui::Vec2 SCREWS[] = {{16.0f, 98.0f}, {704.0f, 98.0f}, {16.0f, 376.0f}, {704.0f, 376.0f}};

void draw_screw(const gui::Painter& painter, gui::Vec2 at) {
    painter.circle_filled(at, 3.5f, gui::Colour::rgb(38, 37, 45));
    painter.circle_stroke(at, 3.5f, gui::Stroke{1.0f, gui::Colour::rgb(58, 55, 68)});
    // The slot rises to the right, the same on every screw.
    painter.line_segment({at.x - 2.0f, at.y + 1.2f}, {at.x + 2.0f, at.y - 1.2f},
                         gui::Stroke{1.0f, gui::Colour::rgb(11, 10, 16)});
}

}  // namespace

void draw_main_card(Panel& panel) {
    card(panel.painter, MAIN_CARD, gui::Colour::rgb(26, 25, 32), gui::Colour::rgb(17, 16, 22), RADIUS);
    panel.painter.rect_stroke(MAIN_CARD, RADIUS, gui::Stroke{1.2f, gui::Colour::rgb(44, 41, 53)});
    // The line starts 18 pixels in from each side, the corner radius, so it stays on the straight
    // part of the top edge.
    panel.painter.rect_filled(gui::Rect::from_corners(28.0f, 93.0f, 692.0f, 94.2f), 0.0f,
                              gui::Colour::rgba(75, 75, 75, 18));
    for (const gui::Vec2 at : SCREWS) draw_screw(panel.painter, at);
}

}  // namespace qb
