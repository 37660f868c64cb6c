#pragma once
#include <cstdint>

namespace qb {

enum class SpliceStatus : std::uint8_t {
    AtEdge = 0,        // the best coarse candidate is the first or the last of the range
    Found = 1,         // the best coarse candidate lies inside the range, or the reference was silent
    NoCandidates = 2,  // the range holds no usable whole-number delay
};

struct SpliceSearchResult {
    double delay = 0.0;  // new delay of head A
    float corr = 0.0f;   // weighted normalised correlation there, 0..1
    SpliceStatus status = SpliceStatus::NoCandidates;
};

// Every crossfade starts at least this long, so even a splice forced at a bad
// point is not a click.
inline constexpr float CROSSFADE_FLOOR = 32.0f;

struct CrossfadeGains {
    float a;  // head A, the new position, fading in
    float b;  // head B, the old position, fading out
};

// Gains at progress t (0..1) for correlation rho: raised-cosine (sums to one)
// for identical material, equal-power for unrelated material, and linear in
// rho between the two.
CrossfadeGains crossfade_gains(float t, float rho);

}  // namespace qb
