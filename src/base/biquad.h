#pragma once
#include <cmath>

namespace qb {

// The two states of one second-order section in transposed direct form II.
struct BiquadState {
    float s1 = 0.0f;
    float s2 = 0.0f;
};

// One second-order section, normalised so that a0 = 1. Its states live apart
// from it, since the channels of a filter, or the cascaded sections of a
// steeper one, share one set of coefficients.
struct Biquad {
    float a1 = 0.0f;
    float a2 = 0.0f;
    float b0 = 0.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;

    // One sample through the section in transposed direct form II.
    float step(BiquadState& z, float u) const {
        const float y = b0 * u + z.s1;
        z.s1 = b1 * u - a1 * y + z.s2;
        z.s2 = b2 * u - a2 * y;
        return y;
    }

    bool operator==(const Biquad&) const = default;
};

// Second-order Butterworth sections (Q = 1/sqrt 2) for the normalised angular
// frequency w, in single precision.
inline Biquad butterworth_lowpass(float w) {
    const float cw = std::cos(w);
    const float alpha = std::sin(w) / 1.4142135f;
    const float a0 = 1.0f + alpha;
    const float b0 = ((1.0f - cw) * 0.5f) / a0;
    return {.a1 = -2.0f * cw / a0, .a2 = (1.0f - alpha) / a0, .b0 = b0, .b1 = (1.0f - cw) / a0, .b2 = b0};
}

inline Biquad butterworth_highpass(float w) {
    const float cw = std::cos(w);
    const float alpha = std::sin(w) / 1.4142135f;
    const float a0 = 1.0f + alpha;
    const float b0 = ((1.0f + cw) * 0.5f) / a0;
    return {.a1 = -2.0f * cw / a0, .a2 = (1.0f - alpha) / a0, .b0 = b0, .b1 = -(1.0f + cw) / a0, .b2 = b0};
}

}  // namespace qb
