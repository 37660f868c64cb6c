#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace qb {

inline constexpr std::size_t LPC_ORDER = 14;

// Reflection coefficients k1..k14 of one LPC analysis.
using ReflectionCoeffs = std::array<float, LPC_ORDER>;

// LPC analyser of the splice shifter's mono ring. Only its framing is here so
// far: the frame length (21.3 ms) fixes the delay of the whitening path, and
// the hop paces the analyses.
struct FormantAnalyzer {
    std::vector<float> frame;  // the most recent frame_length() mono samples, oldest first
    ReflectionCoeffs coeffs{};
    ReflectionCoeffs increments{};
    std::uint64_t hop = 1;
    std::uint64_t countdown = 1;

    void configure(float sample_rate);
    void reset();

    std::uint64_t frame_length() const { return frame.size(); }
};

}  // namespace qb
