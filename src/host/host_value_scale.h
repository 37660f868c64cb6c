#pragma once
// The scale on which the host sees parameter values. A stepped parameter (a
// choice or a switch) travels as its index, so that automation lanes show
// whole steps; a continuous one travels as its normalised value. Every value
// that crosses to the host (information, value queries, texts, events and the
// editor's gestures) goes through host_value_of, and every host value that
// comes in through plain_from_host.
//
// The index is taken as it stands, never as normalised value x step count:
// CLAP hosts treat stepped values as integers, and 2/3 in single precision
// times 3 is 2.0000000596046448, which an inspecting host shows as it is.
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

inline bool is_stepped(const fw::Param& param) { return param.step_count() > 0; }

// Plain value -> host value: a stepped parameter's index (a whole number, so
// exact), a continuous parameter's normalised value, widened.
inline double host_value_of(const fw::Param& param, float plain) {
    if (is_stepped(param)) return static_cast<double>(param.stored_value(plain) - param.min_value());
    return static_cast<double>(param.normalized_from_value(plain));
}

// Host value -> plain value: a stepped parameter's index lands on a whole
// step; a continuous parameter's normalised value on its step, if it has one.
// NaN passes through for the caller to refuse.
inline float plain_from_host(const fw::Param& param, double value) {
    const float v = host_double_to_float(value);
    if (!std::isfinite(v)) return v;
    if (is_stepped(param)) return param.stored_value(param.min_value() + v);
    return param.value_from_normalized(v);
}

// A host modulation amount -> the parameter's normalised offset: an amount
// of one is one step of a stepped parameter.
inline float normalized_offset_from_host(const fw::Param& param, double amount) {
    const float v = host_double_to_float(amount);
    const std::uint32_t steps = param.step_count();
    return steps > 0 ? v / static_cast<float>(steps) : v;
}

// The largest value the host sees for a parameter.
inline double host_max_value(const fw::Param& param) {
    const std::uint32_t steps = param.step_count();
    return steps > 0 ? static_cast<double>(steps) : 1.0;
}

}  // namespace qb
