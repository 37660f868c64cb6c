#pragma once
#include <array>
#include <cmath>

#include "formant/formant_analyzer.h"

namespace qb {

// The backward values of the previous sample, b_0 ... b_13, of one lattice.
using LatticeState = std::array<float, LPC_ORDER>;

// Whitening lattice (all-zero): removes the envelope that the reflection
// coefficients describe and returns the residual.
//
// The coefficients are held below 1 in magnitude, so from finite input the
// output can only leave the finite range by overflow; should it, the lattice
// restarts from clean states and passes the sample through unwhitened, rather
// than leaving an infinity or a NaN in its states for good.
inline float lattice_whiten(const ReflectionCoeffs& k, LatticeState& state, float s) {
    float f = s;
    float b = s;
    for (std::size_t m = 0; m < LPC_ORDER; ++m) {
        const float a = state[m];
        const float next_b = a + k[m] * f;
        f = f + k[m] * a;
        state[m] = b;
        b = next_b;
    }
    if (!std::isfinite(f)) {
        state.fill(0.0f);
        return s;
    }
    return f;
}

// Recolouring lattice (all-pole): with the same coefficients, the exact
// inverse of lattice_whiten. The shifter feeds it coefficients that change
// from sample to sample, which a lattice does not promise to survive; an
// output that is no longer finite restarts it the same way as above.
inline float lattice_colour(const ReflectionCoeffs& k, LatticeState& state, float r) {
    float f = r;
    for (std::size_t m = LPC_ORDER; m-- > 0;) {
        f = f - k[m] * state[m];
        // b_(m+1); the last stage's backward value has no use.
        if (m + 1 < LPC_ORDER) state[m + 1] = state[m] + k[m] * f;
    }
    if (!std::isfinite(f)) {
        state.fill(0.0f);
        return r;
    }
    state[0] = f;
    return f;
}

}  // namespace qb
