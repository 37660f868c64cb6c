#pragma once
#include <array>
#include <cmath>
#include <type_traits>

#include "formant/formant_analyzer.h"
#include "formant/lanes.h"

namespace qb {

// The backward values of the previous sample, b_0 ... b_13, of one lattice;
// with Lanes4, of up to four lattices that share their coefficients.
template <class T>
using LatticeStates = std::array<T, LPC_ORDER>;
using LatticeState = LatticeStates<float>;

// Whitening lattice (all-zero): removes the envelope that the reflection
// coefficients describe and returns the residual.
template <class T>
inline T whiten_stages(const ReflectionCoeffs& k, LatticeStates<T>& state, T s) {
    T f = s;
    T b = s;
#pragma GCC unroll 16
    for (std::size_t m = 0; m < LPC_ORDER; ++m) {
        const T km = splat(k[m], s);
        const T a = state[m];
        const T next_b = a + km * f;
        f = f + km * a;
        state[m] = b;
        b = next_b;
    }
    return f;
}

// Recolouring lattice (all-pole): with the same coefficients, the exact
// inverse of whiten_stages.
template <class T>
inline T colour_stages(const ReflectionCoeffs& k, LatticeStates<T>& state, T r) {
    // The last stage first; its backward value has no use.
    T f = r - splat(k[LPC_ORDER - 1], r) * state[LPC_ORDER - 1];
#pragma GCC unroll 16
    for (std::size_t i = 1; i < LPC_ORDER; ++i) {
        const std::size_t m = LPC_ORDER - 1 - i;
        const T km = splat(k[m], r);
        f = f - km * state[m];
        state[m + 1] = state[m] + km * f;
    }
    state[0] = f;
    return f;
}

// Lane `lane` of a lattice's output: the output when it is finite, otherwise
// the lattice's input, with that lane's states cleared.
//
// The coefficients are held below 1 in magnitude, so from finite input the
// whitening lattice can only leave the finite range by overflow, and the
// recolouring lattice, whose coefficients change from sample to sample, is
// not promised to stay bounded at all. Either way a lane that went non-finite
// restarts clean and passes its sample through, rather than keeping an
// infinity or a NaN in its states for good. Any non-finite state shows in the
// output at the latest one sample later, so checking the output is enough.
template <class T>
inline float finite_or_restart(LatticeStates<T>& state, float out, float in, std::size_t lane) {
    if (std::isfinite(out)) return out;
    for (T& s : state) {
        if constexpr (std::is_same_v<T, float>) {
            s = 0.0f;
        } else {
            s[lane] = 0.0f;
        }
    }
    return in;
}

inline float lattice_whiten(const ReflectionCoeffs& k, LatticeState& state, float s) {
    return finite_or_restart(state, whiten_stages(k, state, s), s, 0);
}

inline float lattice_colour(const ReflectionCoeffs& k, LatticeState& state, float r) {
    return finite_or_restart(state, colour_stages(k, state, r), r, 0);
}

}  // namespace qb
