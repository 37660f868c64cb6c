#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace qb {

inline constexpr std::size_t INTERP_PHASES = 128;
inline constexpr std::size_t INTERP_TAPS = 16;
inline constexpr double KAISER_BETA = 8.0;

using InterpRow = std::array<float, INTERP_TAPS>;

// Kaiser-windowed sinc rows for read points p/128 of a sample past the base
// position. The extra row 128 (a whole sample past) lets the row after 127 be
// read without a wrap.
struct InterpolationTable {
    std::array<InterpRow, INTERP_PHASES + 1> rows{};

    InterpolationTable();  // builds every row
};

// The taps of one read head: weights[i] applies to ring position start + i
// (masked when read; start may wrap below zero, which the mask absorbs).
struct InterpTaps {
    std::array<float, INTERP_TAPS> weights{};
    std::uint64_t start = 0;
    std::uint64_t count = 1;
};

// Row p (0..128): 16 taps at distances (i - 7) - p/128 from the read point,
// sinc times a Kaiser window of half-width 8, normalised to unit sum.
InterpRow kaiser_sinc_row(std::uint64_t p);

// Taps for a read point `delay` samples behind `write_pos`: 16-tap sinc from
// the table (rows blended linearly) or 4-tap Catmull-Rom.
InterpTaps interpolation_taps(const InterpolationTable& table, bool sinc, std::uint64_t write_pos,
                              double delay);

// Weighted read of one ring, accumulated in tap order.
inline float read_taps(const InterpTaps& taps, const float* ring, std::uint64_t mask) {
    float acc = 0.0f;
    for (std::uint64_t i = 0; i < taps.count; ++i) acc += ring[(taps.start + i) & mask] * taps.weights[i];
    return acc;
}

}  // namespace qb
