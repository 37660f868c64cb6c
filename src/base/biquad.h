#pragma once
#include <array>
#include <cmath>

namespace qb {

// a1, a2, b0, b1, b2 of a second-order section (a0 normalised to 1).
using BiquadCoeffs = std::array<float, 5>;

// Second-order Butterworth sections (Q = 1/sqrt 2) for the normalised angular
// frequency w, in single precision.
inline BiquadCoeffs butterworth_lowpass(float w) {
    const float cw = std::cos(w);
    const float alpha = std::sin(w) / 1.4142135f;
    const float a0 = 1.0f + alpha;
    const float b0 = ((1.0f - cw) * 0.5f) / a0;
    return {-2.0f * cw / a0, (1.0f - alpha) / a0, b0, (1.0f - cw) / a0, b0};
}

inline BiquadCoeffs butterworth_highpass(float w) {
    const float cw = std::cos(w);
    const float alpha = std::sin(w) / 1.4142135f;
    const float a0 = 1.0f + alpha;
    const float b0 = ((1.0f + cw) * 0.5f) / a0;
    return {-2.0f * cw / a0, (1.0f - alpha) / a0, b0, -(1.0f + cw) / a0, b0};
}

// One sample through a section in transposed direct form II; z[0], z[1] are
// its two states.
inline float biquad_step(const BiquadCoeffs& c, float* z, float u) {
    const float y = c[2] * u + z[0];
    z[0] = c[3] * u - c[0] * y + z[1];
    z[1] = c[4] * u - c[1] * y;
    return y;
}

}  // namespace qb
