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
// two high-pass sections, z1 and z2 each) and the whitening and recolouring
// lattices. Every channel runs the same coefficients at the same sample, so
// a group shares each instruction; a lane without a channel is never read.
struct ChannelFormantState {
    std::array<Lanes4, 8> xover_state{};
    LatticeStates<Lanes4> analysis_state{};
    LatticeStates<Lanes4> synthesis_state{};
};

}  // namespace qb
