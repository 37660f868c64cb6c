#pragma once
#include <array>

#include "formant/lpc_lattice.h"

namespace qb {

// Per-channel filter states of the formant correction: the 1 kHz crossover
// (two low-pass then two high-pass sections, z1 and z2 each) and the
// whitening and recolouring lattices.
struct ChannelFormantState {
    std::array<float, 8> xover_state{};
    LatticeState analysis_state{};
    LatticeState synthesis_state{};
};

}  // namespace qb
