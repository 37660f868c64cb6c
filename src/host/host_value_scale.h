#pragma once
// The scale on which the host sees parameter values. A stepped parameter (a
// choice or a switch) travels as its index, normalised value x step count, so
// that automation lanes show whole steps; a continuous one travels as its
// normalised value. Events, value queries and text conversions all use it.
#include <cmath>
#include <limits>

#include "platform/framework/param.h"

namespace qb {

// Narrows a host double to single precision without the undefined behaviour of
// converting a finite value beyond the float range: those saturate at the
// largest float and so clamp to the end of the parameter's range like any
// other value outside it. Infinities and NaN pass through, and the parameter
// objects refuse them.
inline float host_double_to_float(double value) {
    constexpr double top = static_cast<double>(std::numeric_limits<float>::max());
    if (std::isfinite(value) && value > top) return std::numeric_limits<float>::max();
    if (std::isfinite(value) && value < -top) return -std::numeric_limits<float>::max();
    return static_cast<float>(value);
}

// Host value -> normalised value, in single precision as the parameter keeps it.
inline float normalized_from_host(const fw::Param& param, double value) {
    const float v = host_double_to_float(value);
    const std::uint32_t steps = param.step_count();
    return steps > 0 ? v / static_cast<float>(steps) : v;
}

// Normalised value -> host value; widened before the multiplication, so the
// host sees exactly what the single-precision value stands for.
inline double host_from_normalized(const fw::Param& param, float normalized) {
    const std::uint32_t steps = param.step_count();
    return steps > 0 ? static_cast<double>(normalized) * static_cast<double>(steps) : static_cast<double>(normalized);
}

// The largest value the host sees for a parameter.
inline double host_max_value(const fw::Param& param) {
    const std::uint32_t steps = param.step_count();
    return steps > 0 ? static_cast<double>(steps) : 1.0;
}

}  // namespace qb
