// When the editor's window draws: nothing while nothing it shows changes, the
// scope strip alone while only the scope moves, and a whole frame for
// anything else; a strip repainted alone leaves exactly the pixels a whole
// frame would.
#include "editor/frame_watch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "editor_instance.h"

using namespace qb;
using Drawn = window::FrameRunner::Drawn;

namespace {

// 15 ms of a tone at the scope's rate, from phase on.
void play(Scope& scope, double& phase, float level = 0.5f) {
    for (int k = 0; k < 180; ++k) {
        const auto x = static_cast<float>(level * std::sin(phase));
        scope.push(x, -0.7f * x);
        phase += 2.0 * std::numbers::pi * 190.0 / SCOPE_RATE_HZ;
    }
}

TEST(FrameWatch, AStillEditorDrawsNothingAndEachChangeOnlyWhatItChanged) {
    testsupport::EditorInstance inst;
    auto win = inst.open();
    ASSERT_TRUE(win);
    double t = 0.0;
    auto frame = [&](std::vector<fw::InputEvent> input = {}) {
        win->frame(input, t += 0.015);
        return win->last_drawn();
    };
    EXPECT_EQ(frame(), Drawn::Whole);
    // Silence: the gain still eases toward its limit, which "NO SIGNAL" does
    // not show.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(frame(), Drawn::Nothing) << i;
    EXPECT_GT(inst.ui().scope_gain, 15.0f);

    inst.params->mix.set_value(0.5f);
    EXPECT_EQ(frame(), Drawn::Whole) << "a value the host set";
    EXPECT_EQ(frame(), Drawn::Nothing);
    inst.params->fine.set_modulation(0.1f);
    EXPECT_EQ(frame(), Drawn::Whole) << "a modulation";

    double phase = 0.0;
    for (int i = 0; i < 10; ++i) {
        play(*inst.scope, phase);
        EXPECT_EQ(frame(), Drawn::Region) << "audio playing, " << i;
    }
    // The transport stops: the rings keep their last points and the strip
    // shows them, still while the gain settles, then nothing moves.
    int settling = 0;
    while (frame() == Drawn::Region) ASSERT_LT(++settling, 200);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(frame(), Drawn::Nothing);

    EXPECT_EQ(frame({fw::InputEvent::moved(700, 400)}), Drawn::Whole) << "the pointer";
    EXPECT_EQ(frame(), Drawn::Nothing);
    // A control with a tooltip, hovered: its tooltip is due half a second on.
    EXPECT_EQ(frame({fw::InputEvent::moved(590, 140)}), Drawn::Whole);
    int still = 0;
    while (frame() == Drawn::Nothing) ASSERT_LT(++still, 40);
    EXPECT_GE(still, 30);
}

// Two editors that see the same audio, one repainting the strip alone and one
// drawing whole frames: pixel for pixel the same picture after every frame,
// through playing, a stop, silence and samples that are not numbers.
TEST(FrameWatch, TheStripRepaintedAloneLeavesTheSamePixelsAsAWholeFrame) {
    testsupport::EditorInstance partial, whole;
    auto a = partial.open();
    auto b = whole.open();
    ASSERT_TRUE(a && b);
    b->runner().allow_partial_frames(false);
    double pa = 0.0, pb = 0.0, t = 0.0;
    int regions = 0, frames = 0;
    auto step = [&](bool playing, float level) {
        if (playing) {
            play(*partial.scope, pa, level);
            play(*whole.scope, pb, level);
        }
        a->frame({}, t);
        b->frame({}, t);
        t += 0.015;
        ++frames;
        regions += a->last_drawn() == Drawn::Region;
        ASSERT_TRUE(a->read_rgba() == b->read_rgba()) << "frame " << frames;
    };
    for (int i = 0; i < 30; ++i) step(true, 0.5f);
    for (int i = 0; i < 10; ++i) step(false, 0.0f);
    for (int i = 0; i < 20; ++i) step(true, 0.00005f);  // below what the strip draws
    for (int i = 0; i < 20; ++i) step(true, 1.5f);
    for (int k = 0; k < 40; ++k) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        partial.scope->push(nan, 0.2f);
        whole.scope->push(nan, 0.2f);
    }
    step(false, 0.0f);
    EXPECT_GT(regions, 50);
}

}  // namespace
