#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qb {

// The scans over a frame's magnitudes that pick the peaks and cut the regions
// between them, four bins per step. A maximum, a minimum or a comparison is
// exact whatever order the bins are visited in, so every answer is the one
// the plain loop in bin order gives, NaNs and ties included.

namespace peak_scan_detail {
typedef float Floats __attribute__((vector_size(16)));
typedef std::int32_t Ints __attribute__((vector_size(16)));
constexpr std::size_t LANES = 4;

inline Floats load(const float* p) {
    Floats v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline bool any(Ints m) { return (m[0] | m[1] | m[2] | m[3]) != 0; }
}  // namespace peak_scan_detail

// The largest of 0 and mag[0 .. n-1]; a NaN never wins.
inline float largest_magnitude(const float* mag, std::size_t n) {
    using namespace peak_scan_detail;
    Floats best{};
    std::size_t k = 0;
    for (; k + LANES <= n; k += LANES) {
        const Floats x = load(mag + k);
        best = x > best ? x : best;
    }
    float b = 0.0f;
    for (std::size_t l = 0; l < LANES; ++l) {
        if (best[l] > b) b = best[l];
    }
    for (; k < n; ++k) {
        if (mag[k] > b) b = mag[k];
    }
    return b;
}

// Appends to `peaks`, in bin order, every bin k of 1 .. half_n - 1 whose
// magnitude is above `threshold` and above its lower neighbour's and at least
// its upper neighbour's. mag holds half_n + 1 values; peaks has the room.
inline void find_peaks(const float* mag, std::size_t half_n, float threshold, std::vector<std::uint64_t>& peaks) {
    using namespace peak_scan_detail;
    const auto is_peak = [&](std::size_t k) {
        const float m = mag[k];
        return m > threshold && m > mag[k - 1] && m >= mag[k + 1];
    };
    const Floats thr = Floats{} + threshold;
    std::size_t k = 1;
    // Bins k .. k + 3 read up to bin k + 4, which must be at most half_n.
    for (; k + LANES <= half_n; k += LANES) {
        const Floats m = load(mag + k);
        const Ints hit = (m > thr) & (m > load(mag + k - 1)) & (m >= load(mag + k + 1));
        if (!any(hit)) continue;
        for (std::size_t l = 0; l < LANES; ++l) {
            if (hit[l] != 0) peaks.push_back(k + l);
        }
    }
    for (; k < half_n; ++k) {
        if (is_peak(k)) peaks.push_back(k);
    }
}

// The last bin of first .. last - 1 that holds the smallest magnitude there
// (NaNs left out); mag[first] is a number. What the plain loop
//   end = first; for d in first + 1 .. last - 1: if mag[end] >= mag[d]: end = d
// gives: the final end holds the minimum, and no later bin does.
inline std::uint64_t last_lowest_bin(const float* mag, std::uint64_t first, std::uint64_t last) {
    using namespace peak_scan_detail;
    std::uint64_t end = first;
    float low = mag[first];
    std::uint64_t d = first + 1;
    if (last - d >= 4 * LANES) {
        // Each lane keeps its own lowest value and the last bin holding it;
        // the last bin of the lowest lanes is the answer so far. Lanes start
        // at +inf with no bin (-1), which a lane of NaNs keeps.
        constexpr float INF = __builtin_inff();
        Floats lane_low = Floats{} + INF;
        Ints lane_bin = Ints{} - 1;
        const Ints step = Ints{} + static_cast<std::int32_t>(LANES);
        // Bin numbers fit an int32: a frame has far fewer bins.
        Ints bins = Ints{0, 1, 2, 3} + static_cast<std::int32_t>(d);
        for (; d + LANES <= last; d += LANES) {
            const Floats x = load(mag + d);
            const Ints take = x <= lane_low;
            lane_low = take ? x : lane_low;
            lane_bin = take ? bins : lane_bin;
            bins += step;
        }
        for (std::size_t l = 0; l < LANES; ++l) {
            if (lane_bin[l] < 0) continue;
            const float v = lane_low[l];
            const auto b = static_cast<std::uint64_t>(lane_bin[l]);
            if (v < low || (v == low && b > end)) {
                low = v;
                end = b;
            }
        }
    }
    for (; d < last; ++d) {
        if (low >= mag[d]) {
            low = mag[d];
            end = d;
        }
    }
    return end;
}

}  // namespace qb
