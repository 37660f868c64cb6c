#pragma once
#include <numbers>

namespace qb {

// pi and 2 pi, in double precision where a phase is carried over long
// stretches of time, and in single precision (3.1415927, 6.2831855) for the
// per-sample and per-bin arithmetic of the engines.
inline constexpr double PI = std::numbers::pi;
inline constexpr double TWO_PI = 2.0 * std::numbers::pi;
inline constexpr float PI_F = std::numbers::pi_v<float>;
inline constexpr float TWO_PI_F = 2.0f * std::numbers::pi_v<float>;

static_assert(PI_F == 3.1415927f && TWO_PI_F == 6.2831855f && TWO_PI == 6.283185307179586);

}  // namespace qb
