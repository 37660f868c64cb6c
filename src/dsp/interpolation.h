#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/convert.h"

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

// Sets `taps` for a read point `delay` samples behind `write_pos`: 16-tap sinc
// from the table (rows blended linearly) or 4-tap Catmull-Rom. Only the first
// `count` weights are set, which are all that a read uses. Inline: the heads
// take new taps every sample.
inline void set_interpolation_taps(InterpTaps& taps, const InterpolationTable& table, bool sinc,
                                   std::uint64_t write_pos, double delay) {
    const double q = static_cast<double>(write_pos) - delay;
    // Read points lie behind the writer, where truncation is the floor: two
    // conversions instead of the generic floor's sequence (no rounding
    // instruction is guaranteed on the baseline processor).
    double b;
    std::uint64_t base;
    if (q > 0.0 && q < 4503599627370496.0) {
        const auto whole = static_cast<std::int64_t>(q);
        b = static_cast<double>(whole);
        base = static_cast<std::uint64_t>(whole);
    } else {
        b = std::floor(q);
        base = whole_part_u64(b);
    }
    const float t = static_cast<float>(q - b);
    if (sinc) {
        const float ph = t * static_cast<float>(INTERP_PHASES);
        const std::uint64_t d = clamp_index(ph, INTERP_PHASES - 1);
        const float f = ph - static_cast<float>(d);
        const InterpRow& r0 = table.rows[d];
        const InterpRow& r1 = table.rows[d + 1];
        for (std::size_t i = 0; i < INTERP_TAPS; ++i) taps.weights[i] = r0[i] + (r1[i] - r0[i]) * f;
        taps.start = base - 7;
        taps.count = INTERP_TAPS;
    } else {
        // Catmull-Rom, the four weights side by side:
        //   0.5 (-t3 + 2 t2 - t), 0.5 (3 t3 - 5 t2 + 2),
        //   0.5 (-3 t3 + 4 t2 + t), 0.5 (t3 - t2),
        // each with the scalar expression's roundings (a negated factor or
        // term is exact, and t3 - t2 + 0 is t3 - t2 for t >= 0).
        typedef float Lanes4 __attribute__((vector_size(16)));
        const float t2 = t * t;
        const float t3 = t2 * t;
        const Lanes4 cubic = Lanes4{-1.0f, 3.0f, -3.0f, 1.0f} * t3;
        const Lanes4 square = Lanes4{2.0f, -5.0f, 4.0f, -1.0f} * t2;
        const Lanes4 w = 0.5f * ((cubic + square) + Lanes4{-t, 2.0f, t, 0.0f});
        std::memcpy(taps.weights.data(), &w, sizeof w);
        taps.start = base - 1;
        taps.count = 4;
    }
}

// The same as a new InterpTaps, whose unused weights are 0.
inline InterpTaps interpolation_taps(const InterpolationTable& table, bool sinc, std::uint64_t write_pos,
                                     double delay) {
    InterpTaps taps;
    set_interpolation_taps(taps, table, sinc, write_pos, delay);
    return taps;
}

// The products of N taps from one straight run of the ring, added in tap
// order, with a count the compiler can unroll.
template <std::size_t N>
inline float read_run(const float* run, const std::array<float, INTERP_TAPS>& weights) {
    float acc = 0.0f;
    for (std::size_t i = 0; i < N; ++i) acc += run[i] * weights[i];
    return acc;
}

// Weighted read of one ring, accumulated in tap order.
inline float read_taps(const InterpTaps& taps, const float* ring, std::uint64_t mask) {
    // Nearly always the taps lie in one straight run of the ring.
    const std::uint64_t at = taps.start & mask;
    if (at + taps.count <= mask + 1) {
        if (taps.count == INTERP_TAPS) return read_run<INTERP_TAPS>(ring + at, taps.weights);
        if (taps.count == 4) return read_run<4>(ring + at, taps.weights);
    }
    float acc = 0.0f;
    for (std::uint64_t i = 0; i < taps.count; ++i) acc += ring[(taps.start + i) & mask] * taps.weights[i];
    return acc;
}

}  // namespace qb
