/*
 * Draws the MODE card as four clickable rows, one per entry of MODE_ROWS, and sends a mode change
 * when an unselected row is clicked. The current mode is read once at the top; it tints the card
 * and picks the selected row. A click therefore sends a gesture, but the highlight moves only in a
 * later frame, once the host's value has changed. Each row lays out its name, its delay badge from
 * row_badge_text and its tagline against fixed baselines inside the row.
 */
#include "editor/sections/mode_list.h"

#include <array>

#include "editor/sections/mode_texts.h"
#include "editor/widgets/colour_ops.h"
#include "editor/widgets/controls.h"
#include "editor/widgets/palette.h"
#include "editor/widgets/section_card.h"
#include "editor/widgets/text_job.h"
#include "lib/down_tuner_params.h"

namespace qb {
namespace {

// One list row: value is the mode's parameter value, sent on click and compared with the current
// mode; name also goes into the row's interaction id.
struct ModeRow {
    const char* name;
    std::int32_t value;
    const char* tagline;
    const char* tooltip;
};

// Top to bottom from the most natural tone to the cleanest chords, which is
// not the order of the values.
constexpr std::array<ModeRow, 4> MODE_ROWS = {{
    {"CLASSIC", 2, "NATURAL TONE",
     "Classic: rare splices with long crossfades, for the most natural tone and the most consonant chords short of "
     "HQ. The ringing part comes about 20 ms late and pick attacks land wherever the tap is, so Live keeps fast "
     "riffs tighter."},
    {"LIVE", 1, "FASTEST FEEL",
     "Live: for playing through it. Pick attacks after about 2 ms, the rest about 6 to 9 ms behind, long enough for "
     "low chords to stay in tune."},
    {"STUDIO", 0, "ON THE GRID",
     "Studio: pick attacks land on the grid after a latency the host compensates, and chords hold almost as well as "
     "in HQ. The ringing part comes later than in Live, so record through Live and switch to Studio for the mix."},
    {"HQ", 3, "CLEANEST CHORDS",
     "HQ: the cleanest low chords and dyads, for mixing and reamping. A long latency the host compensates, about "
     "170 ms, so not for playing through. Pick attacks are a little softer than in Studio."},
}};

constexpr float ROW_LEFT = 32.0f;
constexpr float ROW_RIGHT = 228.0f;
constexpr float FIRST_ROW_TOP = 176.0f;
// Rows start 47 points apart but are 40 high, leaving a 7-point gap: the last row, k = 3, spans
// 317 to 357.
constexpr float ROW_PITCH = 47.0f;
constexpr float ROW_HEIGHT = 40.0f;
constexpr float TEXT_LEFT = 44.0f;
constexpr float DELAY_RIGHT = 218.0f;

// A selected row is filled and outlined with its mode colour at 13 % and 50 %, gets a solid bar at
// its left edge and a bold name; other rows get the hover fill or a dimmed well.
void draw_row(Panel& panel, const ModeRow& row, float y0, bool selected, bool hovered) {
    const gui::Rect rect = gui::Rect::from_corners(ROW_LEFT, y0, ROW_RIGHT, y0 + ROW_HEIGHT);
    gui::Colour name_colour = TEXT_BRIGHT;
    gui::Colour detail_colour = TEXT_SOFT;
    EditorFont name_font = EditorFont::MonoMedium;
    if (selected) {
        const gui::Colour c = MODE_COLOURS[mode_slot(row.value)];
        panel.painter.rect_filled(rect, 9.0f, scaled_by(c, 0.13f));
        panel.painter.rect_stroke(rect, 9.0f, gui::Stroke{1.0f, scaled_by(c, 0.5f)});
        panel.painter.rect_filled(gui::Rect::from_corners(36.0f, y0 + 8.0f, 39.0f, y0 + ROW_HEIGHT - 8.0f), 2.0f, c);
        name_colour = c;
        detail_colour = moved_toward(c, TEXT_BRIGHT, 0.35f);
        name_font = EditorFont::MonoBold;
    } else {
        panel.painter.rect_filled(rect, 9.0f, hovered ? HOVER_FILL : scaled_by(WELL_FILL, 0.7f));
    }

    const gui::Galley name = panel.gui.layout(text_job(row.name, name_font, name_colour, 9.5f, 1.4f));
    panel.painter.galley(gui::Vec2{TEXT_LEFT, top_from_baseline(y0 + 17.0f, 9.5f)}, name);
    const gui::Galley badge =
        panel.gui.layout(text_job(row_badge_text(row.value), EditorFont::MonoMedium, detail_colour, 8.5f, 0.6f));
    // The badge is right-aligned to DELAY_RIGHT on the same baseline as the name, so delays of any
    // width end at the same edge.
    panel.painter.galley(gui::Vec2{right_aligned_left(badge, DELAY_RIGHT), top_from_baseline(y0 + 17.0f, 8.5f)}, badge);
    const gui::Galley tagline =
        panel.gui.layout(text_job(row.tagline, EditorFont::MonoRegular, detail_colour, 8.0f, 1.0f));
    panel.painter.galley(gui::Vec2{TEXT_LEFT, top_from_baseline(y0 + 31.0f, 8.0f)}, tagline);
}

}  // namespace

void draw_mode_card(Panel& panel, const DownTunerParams& params, fw::EditorContext& context) {
    // Read once, like the input: the frame shows the mode the host had.
    const std::int32_t current = static_cast<std::int32_t>(mode_slot(params.mode.index()));
    draw_section_card(panel, MODE_CARD, scaled_by(MODE_COLOURS[static_cast<std::size_t>(current)], 0.45f));

    for (std::size_t k = 0; k < MODE_ROWS.size(); ++k) {
        const ModeRow& row = MODE_ROWS[k];
        const float y0 = FIRST_ROW_TOP + ROW_PITCH * static_cast<float>(k);
        const gui::Rect rect = gui::Rect::from_corners(ROW_LEFT, y0, ROW_RIGHT, y0 + ROW_HEIGHT);
        const gui::Response r = clickable(panel, rect, gui::make_id("mode", row.name), row.tooltip);
        const bool selected = row.value == current;
        // Clicking the row already selected sends nothing.
        if (r.clicked && !selected)
            send_gesture(context, params.mode, params.mode.normalized_from_value(static_cast<float>(row.value)));
        draw_row(panel, row, y0, selected, r.hovered);
    }
}

}  // namespace qb
