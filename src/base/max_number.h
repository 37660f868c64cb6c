#pragma once
#include <cmath>

namespace qb {

// The larger of a and b, where a NaN loses to a number, as std::fmax does;
// inline, because on the baseline processor std::fmax is a library call, and
// the per-sample paths make it every sample. (No caller passes zeros of both
// signs, where fmax may answer either.)
template <class T>
inline T max_number(T a, T b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return a > b ? a : b;
}

}  // namespace qb
