// The editor's colour arithmetic and the texts it shows for each mode.
#include "editor/widgets/colour_ops.h"

#include <gtest/gtest.h>

#include "editor/sections/mode_texts.h"
#include "editor/widgets/palette.h"

using namespace qb;
using gui::Colour;

namespace {

TEST(ColourOps, ScaledByRoundsEveryChannelAlphaIncluded) {
    struct Case {
        Colour c;
        float f;
        Colour expected;
    };
    const Case cases[] = {
        {MODE_COLOURS[0], 0.08f, Colour::rgba(2, 17, 19, 20)},     // Studio badge fill
        {MODE_COLOURS[0], 0.6f, Colour::rgba(15, 127, 144, 153)},  // Studio badge outline
        {INPUT_TRACE, 0.75f, Colour::rgba(19, 158, 180, 191)},     // input trace
        {ACCENT, 0.18f, Colour::rgba(42, 4, 10, 46)},              // output trace glow
        {TEXT_MUTED, 0.7f, Colour::rgba(97, 95, 105, 179)},        // NO SIGNAL
        {WELL_FILL, 0.85f, Colour::rgba(7, 6, 10, 217)},           // scope labels
        {WELL_FILL, 0.7f, Colour::rgba(6, 5, 8, 179)},             // idle mode row
        {MODE_COLOURS[0], 0.45f, Colour::rgba(11, 95, 108, 115)},  // MODE card outlines
        {MODE_COLOURS[1], 0.45f, Colour::rgba(104, 10, 26, 115)},
        {MODE_COLOURS[2], 0.45f, Colour::rgba(115, 81, 32, 115)},
        {MODE_COLOURS[3], 0.45f, Colour::rgba(76, 63, 115, 115)},
        {MODE_COLOURS[1], 0.13f, Colour::rgba(30, 3, 8, 33)},  // selected Live row
        {MODE_COLOURS[1], 0.5f, Colour::rgba(116, 12, 29, 128)},
        {Colour::rgb(200, 10, 0), 2.0f, Colour::rgba(255, 20, 0, 255)},  // held at 255
        {Colour::rgb(200, 10, 0), 0.0f, Colour::rgba(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f);
        EXPECT_EQ(scaled_by(c.c, c.f), c.expected);
    }
}

TEST(ColourOps, MovedTowardRoundsHalvesAwayFromZeroAndIsOpaque) {
    const Colour expected[] = {Colour::rgb(101, 222, 242), Colour::rgb(236, 100, 123), Colour::rgb(250, 201, 132),
                               Colour::rgb(194, 176, 252)};
    for (std::size_t m = 0; m < 4; ++m) EXPECT_EQ(moved_toward(MODE_COLOURS[m], TEXT_BRIGHT, 0.35f), expected[m]) << m;
    // 0.5, 1.5 and 2.5 go up, where rounding to even would not; the alpha
    // of a translucent start is not kept.
    EXPECT_EQ(moved_toward(Colour::rgba(0, 0, 0, 20), Colour::rgb(1, 3, 5), 0.5f), Colour::rgb(1, 2, 3));
    EXPECT_EQ(moved_toward(Colour::rgb(10, 20, 30), Colour::rgb(0, 0, 0), 2.0f), Colour::rgb(0, 0, 0));
}

TEST(ModeTexts, BadgesNameEachModeAndItsFixedDelay) {
    struct Case {
        std::int32_t mode;
        const char* header;
        const char* row;
    };
    const Case cases[] = {
        {0, "\u25CF STUDIO // PDC 12.5 MS", "PDC 12.5"},  {1, "\u25CF LIVE // ~6 MS", "~6 MS"},
        {2, "\u25CF CLASSIC // ~20 MS", "~20 MS"},        {3, "\u25CF HQ // PDC 171 MS", "PDC 171"},
        {4, "\u25CF STUDIO // PDC 12.5 MS", "PDC 12.5"},  // no such mode: shown as Studio
        {-1, "\u25CF STUDIO // PDC 12.5 MS", "PDC 12.5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(header_badge_text(c.mode), c.header) << c.mode;
        EXPECT_EQ(row_badge_text(c.mode), c.row) << c.mode;
    }
}

}  // namespace
