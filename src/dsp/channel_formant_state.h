#pragma once
#include <array>
#include <cstddef>

#include "formant/lanes.h"
#include "formant/lpc_lattice.h"

namespace qb {

// Channels whose formant correction runs side by side, one lane each.
inline constexpr std::size_t FORMANT_LANES = 4;

// One ring per lane of a group of channels.
using LaneRings = std::array<const float*, FORMANT_LANES>;

// Filter states of the formant correction for a group of up to four
// channels, channel 4g + i in lane i of group g: the 1 kHz crossover (two
// low-pass then two high-pass sections, z1 and z2 each) and the whitening and
// recolouring lattices. Every channel runs the same coefficients at the same
// sample, so a group shares each instruction; a lane without a channel runs
// on zeros and is never read.
struct ChannelFormantState {
    std::array<Lanes4, 8> xover_state{};
    LatticeStates<Lanes4> analysis_state{};
    LatticeStates<Lanes4> synthesis_state{};
};

}  // namespace qb
