#pragma once
#include <cstddef>

#include "platform/fft/fft.h"

namespace qb {

// The elementwise functions of the vocoder's per-bin loops, four bins at a
// time. Each result is worked out in double precision and rounded once to
// single, so it lies within one unit in the last place of the exact value
// (nearly always it is the correctly rounded one); every processor variant
// gives the same bits. A value outside a function's fast range (not finite,
// or far beyond anything a frame's bins hold) takes the standard library's.

// mag[k] = hypot(re, im) and phase[k] = atan2(im, re) of in[k].
void magnitudes_and_phases(const Complex* in, std::size_t n, float* mag, float* phase);

// c[k] = cos(angle[k]) and s[k] = sin(angle[k]).
void cos_sin(const float* angle, std::size_t n, float* c, float* s);

// y[k] = e^x[k].
void exp_each(const float* x, std::size_t n, float* y);

// y[k] = ln x[k].
void log_each(const float* x, std::size_t n, float* y);

}  // namespace qb
