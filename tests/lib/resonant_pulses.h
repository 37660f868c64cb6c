#pragma once
// A harmonic source with a body-like spectral envelope, for the tests of the
// formant correction at the plug-in's output.
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace qb::test {

// n samples of an f0 band-limited pulse train (every partial below 20 kHz,
// all in phase) through three resonant peaks, at `rate`.
inline std::vector<float> resonant_pulses(double f0, float rate, std::size_t n) {
    std::vector<double> x(n, 0.0);
    const int harmonics = static_cast<int>(20000.0 / f0);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        double v = 0.0;
        for (int h = 1; h <= harmonics; ++h) v += std::cos(2.0 * std::numbers::pi * f0 * h * t);
        x[i] = v / harmonics;
    }
    // Peaking sections of +15 dB, Q 1.4 (the cookbook's peaking equaliser):
    // body-like resonances. Much sharper peaks lie below what an order-14
    // predictor at 48 kHz, or a 1.2 ms lifter, can resolve; their flanks
    // move with the partials whatever the correction does.
    for (const double centre : {1300.0, 2300.0, 3600.0}) {
        const double a = std::pow(10.0, 15.0 / 40.0);
        const double w = 2.0 * std::numbers::pi * centre / rate;
        const double alpha = std::sin(w) / (2.0 * 1.4);
        const double a0 = 1.0 + alpha / a;
        const double b0 = (1.0 + alpha * a) / a0, b1 = -2.0 * std::cos(w) / a0, b2 = (1.0 - alpha * a) / a0;
        const double a1 = b1, a2 = (1.0 - alpha / a) / a0;
        double z1 = 0.0, z2 = 0.0;
        for (double& v : x) {
            const double y = b0 * v + z1;
            z1 = b1 * v - a1 * y + z2;
            z2 = b2 * v - a2 * y;
            v = y;
        }
    }
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<float>(0.3 * x[i]);
    return out;
}

}  // namespace qb::test
