#pragma once
#include <array>

#include "formant/formant_analyzer.h"

namespace qb {

// Per-channel filter states of the formant correction: the 1 kHz crossover
// (two low-pass then two high-pass sections, z1 and z2 each) and the
// whitening and recolouring lattices.
struct ChannelFormantState {
    std::array<float, 8> xover_state{};
    std::array<float, LPC_ORDER> analysis_state{};
    std::array<float, LPC_ORDER> synthesis_state{};
};

}  // namespace qb
