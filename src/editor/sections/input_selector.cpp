/*
 * Draws the INPUT card: four segments side by side inside a rounded well, each with its own click,
 * hover and tooltip. The index is read once and clamped to a segment. A click on a segment that is
 * not selected sends that segment's value as one gesture. The selected segment is filled light
 * with a dark bold label; the others are muted and lit on hover.
 */
#include "editor/sections/input_selector.h"

#include <array>

#include "editor/widgets/controls.h"
#include "editor/widgets/palette.h"
#include "editor/widgets/section_card.h"
#include "editor/widgets/text_job.h"
#include "lib/down_tuner_params.h"

namespace qb {
namespace {

struct Segment {
    const char* label;
    std::int32_t value;
    const char* tooltip;
};

// Left to right, in the order of the values.
constexpr std::array<Segment, 4> INPUT_SEGMENTS = {{
    {"ST", 0, "Stereo: both channels as they come"},
    {"L", 1, "Left: the guitar in the left channel, on both outputs"},
    {"R", 2, "Right: the guitar in the right channel, on both outputs"},
    {"L+R", 3, "L+R: both channels summed to mono, on both outputs"},
}};

const gui::Rect GROUP_BOX = gui::Rect::from_corners(92.0f, 110.0f, 228.0f, 134.0f);
constexpr float SEGMENT_LEFT = 95.0f;
constexpr float SEGMENT_WIDTH = 32.5f;
constexpr gui::Colour SELECTED_FILL = LIGHT;

}  // namespace

void draw_input_card(Panel& panel, const DownTunerParams& params, fw::EditorContext& context) {
    draw_section_card(panel, INPUT_CARD);
    // Read once: a click below sends a new value, but this frame still shows
    // the one the host had; the new one shows once the host has applied it.
    std::int32_t current = params.input.index();
    // An index outside 0..3, such as -1 or 4, shows as ST.
    if (current < 0 || current >= static_cast<std::int32_t>(INPUT_SEGMENTS.size())) current = 0;

    panel.painter.rect_filled(GROUP_BOX, 12.0f, WELL_FILL);
    panel.painter.rect_stroke(GROUP_BOX, 12.0f, gui::Stroke{1.0f, gui::Colour::rgb(36, 34, 44)});
    for (std::size_t k = 0; k < INPUT_SEGMENTS.size(); ++k) {
        const Segment& s = INPUT_SEGMENTS[k];
        // The segments span 95..225, 3 pixels inside the group box's 92..228.
        const float x0 = SEGMENT_LEFT + SEGMENT_WIDTH * static_cast<float>(k);
        const gui::Rect rect = gui::Rect::from_corners(x0, 113.0f, x0 + SEGMENT_WIDTH, 131.0f);
        const gui::Response r = clickable(panel, rect, gui::make_id("input", s.label), s.tooltip);
        const bool selected = s.value == current;
        // A click on the selected segment sends nothing.
        if (r.clicked && !selected)
            send_gesture(context, params.input, params.input.normalized_from_value(static_cast<float>(s.value)));

        if (selected) {
            panel.painter.rect_filled(rect, 9.0f, SELECTED_FILL);
        } else if (r.hovered) {
            panel.painter.rect_filled(rect, 9.0f, HOVER_FILL);
        }
        const gui::Galley label = panel.gui.layout(
            selected ? text_job(s.label, EditorFont::MonoBold, gui::Colour::rgb(11, 10, 16), 8.5f, 1.0f)
                     : text_job(s.label, EditorFont::MonoMedium, TEXT_MUTED, 8.5f, 1.0f));
        panel.painter.galley(gui::Vec2{centred_left(label, x0 + SEGMENT_WIDTH / 2.0f), 116.83f}, label);
    }
}

}  // namespace qb
