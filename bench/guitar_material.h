#pragma once
// Deterministic guitar-like test material. Each note is a plucked string: a
// bright attack, harmonics that decay faster the higher they are, slightly
// quieter in the second channel.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/pi.h"

namespace qb::bench {

// Adds one plucked note of fundamental f0 from sample `onset` to sample `end`
// (exclusive) into every channel of `out`.
inline void add_pluck(std::vector<std::vector<float>>& out, float sample_rate, std::size_t onset, std::size_t end,
                      double f0) {
    end = std::min(end, out[0].size());
    for (std::size_t i = onset; i < end; ++i) {
        const double t = static_cast<double>(i - onset) / sample_rate;
        double v = 0.0;
        for (int h = 1; h <= 12; ++h) {
            const double f = f0 * h * (1.0 + 0.0004 * h * h);
            if (f > sample_rate * 0.45) break;
            v += std::sin(TWO_PI * f * t) * std::exp(-t * (2.0 + 1.5 * h)) / h;
        }
        for (std::size_t c = 0; c < out.size(); ++c) out[c][i] += static_cast<float>(v * 0.08 * (c == 0 ? 1.0 : 0.9));
    }
}

// Strummed six-note chords, a new chord every half second.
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
        for (std::size_t s = 0; s < 6; ++s) {
            add_pluck(out, sample_rate, start + s * strum_gap, start + chord_len + chord_len / 2, chords[k % 4][s]);
        }
    }
    return out;
}

// A phrase as a guitarist plays it: a bar of picked eighth notes, then a bar of
// strummed chords on the beat, in turn, at 100 beats per minute. Single notes
// ring into the next one; chords ring for a beat and a half.
inline std::vector<std::vector<float>> guitar_phrase(float sample_rate, float seconds, int channels) {
    const auto frames = static_cast<std::size_t>(sample_rate * seconds);
    std::vector<std::vector<float>> out(static_cast<std::size_t>(channels), std::vector<float>(frames, 0.0f));
    const double line[8] = {82.41, 98.0, 110.0, 123.47, 146.83, 164.81, 146.83, 110.0};
    const double chords[2][6] = {{82.41, 123.47, 164.81, 196.0, 246.94, 329.63},
                                 {110.0, 164.81, 220.0, 261.63, 329.63, 440.0}};
    const auto beat = static_cast<std::size_t>(sample_rate * 0.6f);
    const auto strum_gap = static_cast<std::size_t>(sample_rate * 0.012f);
    for (std::size_t bar = 0, start = 0; start < frames; ++bar, start += 4 * beat) {
        if (bar % 2 == 0) {
            for (std::size_t n = 0; n < 8; ++n) {
                const std::size_t onset = start + n * beat / 2;
                add_pluck(out, sample_rate, onset, onset + beat, line[(n + bar) % 8]);
            }
        } else {
            for (std::size_t b = 0; b < 4; ++b) {
                for (std::size_t s = 0; s < 6; ++s) {
                    const std::size_t onset = start + b * beat + s * strum_gap;
                    add_pluck(out, sample_rate, onset, onset + beat * 3 / 2, chords[(bar / 2 + b / 2) % 2][s]);
                }
            }
        }
    }
    return out;
}

}  // namespace qb::bench
