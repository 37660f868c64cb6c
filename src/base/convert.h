#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

namespace qb {

// Checked float-to-unsigned conversions. A plain cast of NaN, a negative or an
// out-of-range float to an unsigned type is undefined behaviour, and the audio
// path must survive any input, so every such conversion goes through here.

// Whole part (toward zero); NaN and negatives give 0; saturates at the top.
inline std::uint64_t whole_part_u64(double v) {
    if (!(v > 0.0)) return 0;
    // 2^64 is exactly representable; anything at or above it saturates.
    if (v >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(v);
}

// Nearest integer, halves away from zero; NaN and negatives give 0; saturates.
// The same as std::round, without a library call: the engines round read
// delays every sample.
inline std::uint64_t round_half_away_u64(double v) {
    if (!(v > 0.0)) return 0;
    // From 2^52 up every double is a whole number.
    if (v >= 4503599627370496.0) return whole_part_u64(v);
    const auto whole = static_cast<std::uint64_t>(v);
    // Exact below 2^52.
    const double fraction = v - static_cast<double>(whole);
    return whole + (fraction >= 0.5 ? 1 : 0);
}

inline std::uint32_t round_half_away_u32(double v) {
    const std::uint64_t r = round_half_away_u64(v);
    const std::uint64_t top = std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(r > top ? top : r);
}

// Whole part of v as an index into 0 ... top (top below 2^62); NaN and
// negatives give 0, values beyond top give top. Cheaper than the 64-bit
// saturating form, for per-bin loops.
inline std::uint64_t clamp_index(float v, std::uint64_t top) {
    if (!(v > 0.0f)) return 0;
    if (v >= static_cast<float>(top)) return top;
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
}

// Whole value of an already rounded double as a signed 64-bit count; NaN gives
// 0, values beyond the range saturate at the nearer end.
inline std::int64_t saturate_i64(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (v < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

}  // namespace qb
