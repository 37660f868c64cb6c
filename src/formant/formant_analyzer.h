#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace qb {

inline constexpr std::size_t LPC_ORDER = 14;

// Reflection coefficients k1..k14 of one LPC analysis.
using ReflectionCoeffs = std::array<float, LPC_ORDER>;

// Spectral envelope of the splice shifter's mono signal as the reflection
// coefficients of an order-14 linear predictor.
//
// Every hop (2.7 ms) the caller fills `frame` with the newest 21.3 ms of the
// signal and runs analyze(): autocorrelation LPC of the pre-emphasised,
// Hann-windowed frame, with 1 % white-noise correction and a Gaussian lag
// window that widens every formant so the recolouring lattice never rings.
// The coefficients do not jump to the new analysis: tick() moves them a
// straight line's worth per sample, reaching the targets one hop later, so
// the lattices that read them change smoothly.
//
// configure() is the only operation that allocates.
struct FormantAnalyzer {
    std::vector<float> window;      // Hann, sampled half a sample off both ends
    std::vector<float> frame;       // the newest frame_length() samples, oldest first
    std::vector<float> emphasized;  // work buffer: the pre-emphasised, windowed frame
    ReflectionCoeffs coeffs{};
    ReflectionCoeffs increments{};
    std::uint64_t hop = 1;
    std::uint64_t countdown = 1;
    std::array<double, LPC_ORDER + 1> lag_window = ones();

    // Sizes the buffers for the rate (a 21.3 ms frame, a 2.7 ms hop) and resets.
    void configure(float sample_rate);

    // Flat envelope (all coefficients 0), no glide, the first analysis due a
    // hop from now, and a silent frame.
    void reset();

    // Advances the glide by one sample; true when an analysis is due.
    bool tick();

    // Analyses `frame` and aims the glide at its coefficients. A silent frame,
    // or one whose analysis does not come out finite, stops the glide where it
    // stands instead: the lattices keep the last usable envelope.
    void analyze();

    std::uint64_t frame_length() const { return frame.size(); }

  private:
    static constexpr std::array<double, LPC_ORDER + 1> ones() {
        std::array<double, LPC_ORDER + 1> w{};
        for (double& v : w) v = 1.0;
        return w;
    }
    void hold();
};

}  // namespace qb
