#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

#include "dsp/splice_shifter.h"

namespace qb::test {

inline std::unique_ptr<SpliceShifter> make_shifter(std::uint64_t channels, float rate, EngineMode mode) {
    auto s = std::make_unique<SpliceShifter>();
    s->configure(channels, rate);
    s->apply_mode(mode);
    s->primed = true;
    return s;
}

struct Rendered {
    std::vector<float> wet;
    std::vector<bool> crossfading;  // a crossfade was heard in this sample
    std::vector<double> delay_a;    // head A's delay used for this sample
};

// Runs a mono signal through channel 0 at a fixed ratio.
inline Rendered render(SpliceShifter& s, const std::vector<float>& in, float ratio) {
    Rendered r;
    r.wet.reserve(in.size());
    for (float x : in) {
        const bool xf = s.crossfading;
        r.delay_a.push_back(s.delay_a);
        r.wet.push_back(s.process_channel(0, x).wet);
        r.crossfading.push_back(xf);
        s.control_step(ratio);
    }
    return r;
}

inline std::vector<float> sine(double freq, double rate, std::size_t n, double amp = 0.5) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<float>(amp * std::sin(2.0 * std::numbers::pi * freq * static_cast<double>(i) / rate));
    return v;
}

// Frequency of a steady sine from its upward zero crossings between begin and
// end, each crossing placed by linear interpolation (exact enough at a sine's
// inflection point). Empty when fewer than two crossings.
inline std::optional<double> zero_crossing_frequency(const std::vector<float>& x, std::size_t begin, std::size_t end,
                                                     double rate) {
    std::optional<double> first;
    double last = 0.0;
    std::size_t count = 0;
    for (std::size_t i = begin + 1; i < end; ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double t =
                static_cast<double>(i - 1) +
                static_cast<double>(x[i - 1]) / (static_cast<double>(x[i - 1]) - static_cast<double>(x[i]));
            if (!first) first = t;
            last = t;
            ++count;
        }
    }
    if (count < 2) return std::nullopt;
    return static_cast<double>(count - 1) * rate / (last - *first);
}

inline double cents(double measured, double expected) { return 1200.0 * std::log2(measured / expected); }

}  // namespace qb::test
