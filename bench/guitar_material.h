#pragma once
// Deterministic guitar-like test material: strummed six-note chords, each note
// a plucked string (bright attack, harmonics that decay faster the higher
// they are), a new chord every half second, slightly different per channel.
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/pi.h"

namespace qb::bench {

inline std::vector<std::vector<float>> plucked_chords(float sample_rate, float seconds, int channels) {
    const auto frames = static_cast<std::size_t>(sample_rate * seconds);
    std::vector<std::vector<float>> out(static_cast<std::size_t>(channels), std::vector<float>(frames, 0.0f));
    const double chords[4][6] = {{82.41, 123.47, 164.81, 207.65, 246.94, 329.63},
                                 {110.0, 164.81, 220.0, 277.18, 329.63, 440.0},
                                 {98.0, 123.47, 146.83, 196.0, 246.94, 392.0},
                                 {73.42, 110.0, 146.83, 220.0, 293.66, 369.99}};
    const auto chord_len = static_cast<std::size_t>(sample_rate * 0.5f);
    const auto strum_gap = static_cast<std::size_t>(sample_rate * 0.012f);
    for (std::size_t start = 0, k = 0; start < frames; start += chord_len, ++k) {
        for (int s = 0; s < 6; ++s) {
            const double f0 = chords[k % 4][s];
            const std::size_t onset = start + static_cast<std::size_t>(s) * strum_gap;
            for (std::size_t i = onset; i < std::min(frames, start + chord_len + chord_len / 2); ++i) {
                const double t = static_cast<double>(i - onset) / sample_rate;
                double v = 0.0;
                for (int h = 1; h <= 12; ++h) {
                    const double f = f0 * h * (1.0 + 0.0004 * h * h);
                    if (f > sample_rate * 0.45) break;
                    v += std::sin(TWO_PI * f * t) * std::exp(-t * (2.0 + 1.5 * h)) / h;
                }
                for (int c = 0; c < channels; ++c)
                    out[static_cast<std::size_t>(c)][i] += static_cast<float>(v * 0.08 * (c == 0 ? 1.0 : 0.9));
            }
        }
    }
    return out;
}

}  // namespace qb::bench
