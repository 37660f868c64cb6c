#include "vocoder/phase_vocoder.h"

namespace qb {

// Formant correction plugs in here. Until it does, the strength stays where
// reset put it and every bin passes unchanged.

void PhaseVocoder::formant_ramp() {}

void PhaseVocoder::formant_envelope() {}

float PhaseVocoder::formant_factor(std::uint64_t, std::uint64_t) const { return 1.0f; }

}  // namespace qb
