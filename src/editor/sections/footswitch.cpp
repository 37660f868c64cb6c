/*
 * Draws the FOOTSWITCH card. It reads the engaged state once, and a click sends the opposite (0 or
 * 1) as one gesture. It then paints the switch from that same state: glow rings only while
 * engaged, a shadow, the body, a glow disc dimmed while pressed and brightened while hovered, a
 * ring in the accent or grey, and ON or BYPASS beside it.
 */
#include "editor/sections/footswitch.h"

#include "editor/widgets/controls.h"
#include "editor/widgets/glow_disc.h"
#include "editor/widgets/palette.h"
#include "editor/widgets/panel_text.h"
#include "editor/widgets/section_card.h"
#include "editor/widgets/text_job.h"
#include "lib/down_tuner_params.h"

namespace qb {
namespace {

constexpr gui::Vec2 CENTRE{590.0f, 328.0f};
const gui::Rect SWITCH = gui::Rect::from_corners(564.0f, 302.0f, 616.0f, 354.0f);

}  // namespace

void draw_footswitch_card(Panel& panel, const DownTunerParams& params, fw::EditorContext& context) {
    draw_section_card(panel, FOOTSWITCH_CARD);
    // Read once: the drawing and the click both go by this frame's state.
    const bool engaged = params.engaged.on();
    const gui::Response r =
        clickable(panel, SWITCH, gui::make_id("footswitch"), engaged ? "Click to bypass" : "Click to engage");
    if (r.clicked) send_gesture(context, params.engaged, engaged ? 0.0f : 1.0f);

    const gui::Painter& p = panel.painter;
    if (engaged) {
        p.circle_filled(CENTRE, 31.0f, gui::Colour::rgba(14, 1, 3, 15));
        p.circle_filled(CENTRE, 28.0f, gui::Colour::rgba(28, 3, 7, 31));
        p.circle_filled(CENTRE, 25.5f, gui::Colour::rgba(51, 5, 13, 56));
    }
    // The shadow sits 3 pixels below the switch's centre.
    p.circle_filled({590.0f, 331.0f}, 24.0f, gui::Colour::rgba(0, 0, 0, 150));
    p.circle_filled(CENTRE, 23.0f, gui::Colour::rgb(21, 20, 26));
    float level = 1.0f;
    // Pressed is checked first, so it wins over hover while the button is held.
    if (r.is_pointer_button_down_on) {
        level = 0.75f;
    } else if (r.hovered) {
        level = 1.08f;
    }
    glow_disc(p, CENTRE, 18.0f, level);
    p.circle_stroke(CENTRE, 21.0f, gui::Stroke{3.0f, engaged ? ACCENT : gui::Colour::rgb(58, 54, 68)});
    const auto text = engaged ? text_job("ON", EditorFont::MonoBold, ACCENT, 8.0f, 1.4f)
                              : text_job("BYPASS", EditorFont::MonoMedium, TEXT_MUTED, 8.0f, 1.4f);
    draw_text(panel, text, Align::Left, 628.0f, 322.84f);
}

}  // namespace qb
