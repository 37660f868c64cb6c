#pragma once
#include <array>
#include <cstddef>

#include "formant/lanes.h"
#include "formant/lpc_lattice.h"

namespace qb {

// Channels whose formant correction runs side by side: a stereo pair, in
// lanes 0 and 1. Their heads read the input and the residual of both
// channels at once, in all four lanes; the filters use the first two.
inline constexpr std::size_t FORMANT_GROUP = 2;

// The rings one read covers, one per lane: the group's input rings, then its
// residual rings.
using LaneRings = std::array<const float*, 4>;

// Filter states of the formant correction for a group of up to two channels,
// channel 2g + i in lane i of group g: the 1 kHz crossover (two low-pass then
// two high-pass sections, z1 and z2 each), the whitening and recolouring
// lattices, and the band limiter's levels. Every channel runs the same
// coefficients at the same sample, so a group shares each instruction; a
// lane without a channel is never read.
//
// The high-pass sections and the levels also use lanes 2 and 3: there they
// run the plain shifted signal of channels 2g and 2g + 1, the reference that
// the limiter holds the corrected band of lanes 0 and 1 to.
struct ChannelFormantState {
    std::array<Lanes4, 8> xover_state{};
    LatticeStates<Lanes4> analysis_state{};
    LatticeStates<Lanes4> synthesis_state{};
    Lanes4 band_levels{};
};

}  // namespace qb
