#pragma once
#include <array>
#include <cmath>

#include "formant/lanes.h"

namespace qb {

// Where the whitening and the recolouring coefficients disagree (at a note's
// onset, or where the spectrum changes faster than one analysis follows),
// the recolouring lattice can lift the corrected band far above the signal
// it stands for: a crack on the attack. The limiter holds the corrected high
// band to at most CORRECTION_LIMIT times the plain high band's level.
//
// The limit sits below the 2.5 by which the vocoder may move a bin, because
// what is heard also carries the low band, and the plain high band's own
// level overshoots where the signal changes abruptly. At 1.6 (+4 dB) the
// envelope corrections the switch is for stay inside the limit; a sine that
// jumps between 2.5 and 5 kHz, the hardest case, would still peak about 2.2
// times higher than without the correction, which the output's own bound
// (below) holds.
//
// Each band's level is a peak follower: it takes a new peak at once, so the
// very first sample of an onset is already held, and falls back
// exponentially. Both levels fall at the same rate, so a correction within
// the limit never touches the gain, and one above it keeps a steady gain
// while both bands decay together instead of pumping.
//
// T is float, or Lanes4 for several bands side by side; every operation is
// lane by lane, so a lane gives exactly what the float version gives.
inline constexpr float CORRECTION_LIMIT = 1.6f;

// Release time of both levels.
inline constexpr float CORRECTION_LIMITER_RELEASE_S = 0.02f;

// Per-sample factor by which a level with a release of `seconds` falls at
// `sample_rate`.
inline float peak_release(float seconds, float sample_rate) { return std::exp(-1.0f / (seconds * sample_rate)); }

// The same for the band limiter's levels.
inline float correction_limiter_release(float sample_rate) {
    return peak_release(CORRECTION_LIMITER_RELEASE_S, sample_rate);
}

// The level after sample x. A NaN sample leaves the level NaN for that one
// sample; the next number replaces it.
template <class T>
inline T follow_peak(T level, T x, float release) {
    const T magnitude = x < splat(0.0f, x) ? -x : x;
    const T fallen = level * splat(release, x);
    return magnitude < fallen ? fallen : magnitude;
}

// Gain that brings a signal whose level is `level` down to `allowed`: 1
// while it stays within, else their quotient. Because the level already
// holds the current sample, the sample it scales never exceeds `allowed`.
template <class T>
inline T limit_gain(T level, T allowed) {
    // Where the level is within the limit the quotient is not used (for
    // lanes, it is worked out and dropped).
    return level > allowed ? allowed / level : splat(1.0f, level);
}

// Gain for the corrected band: 1 while its level stays within the limit of
// the plain band's (silence included), else what brings it back to the
// limit.
template <class T>
inline T correction_gain(T corrected_level, T plain_level) {
    return limit_gain(corrected_level, splat(CORRECTION_LIMIT, plain_level) * plain_level);
}

// The crossover's bands sum to the plain signal's magnitude at every
// frequency but not to its phase: on a bright attack the low band and the
// high band come out shifted against each other, and the peaks of their sum,
// even with the corrected band within its limit, rise above those of the
// plain signal (on short noise-excited plucks by up to twice, in Classic,
// and over full scale where the plain signal stays under it). The vocoder's
// bins, each moved by up to 2.5 times, add up on low, bright notes to peaks
// half as high again as without the correction. And whatever filters the
// signal after the engine (the low cut) or mixes the dry signal in reshapes
// peaks that were bounded before it. So the whole output, where
// it is final, is held too, with levels that follow the same way, to
// OUTPUT_LIMIT times the level of the output that the uncorrected signal
// gives through the same path, and never above full scale while that level
// stays within it. Where the correction leaves the peaks within that, as on
// steady notes, the gain stays 1.
inline constexpr float OUTPUT_LIMIT = 1.3f;

// Release time of the output's levels. The lowest string lowered an octave
// repeats only every 24 ms (E1), and the correction moves where in each
// period an output peaks. A level that fell by much within a period would
// measure one output's peak against the other's a part of a period later,
// and hold steady low notes whose peaks lie well within the bound, colouring
// them; over 24 ms this one falls by a fifth.
inline constexpr float OUTPUT_BOUND_RELEASE_S = 0.1f;

// The largest float below 1: the rounding of the gain and of its product
// then carries no sample past full scale.
inline constexpr float OUTPUT_CEILING = 0.99999994f;

// What the corrected output's level may reach against the plain output's
// level: the lower of the two bounds.
template <class T>
inline T output_allowed(T plain_level) {
    const T full_scale = splat(OUTPUT_CEILING, plain_level);
    const T ceiling = full_scale < plain_level ? plain_level : full_scale;
    const T bound = splat(OUTPUT_LIMIT, plain_level) * plain_level;
    return bound < ceiling ? bound : ceiling;
}

// Gain for the corrected output at `output_level` against the plain
// output's `plain_level`: 1 while within both bounds, else what brings it
// back to the lower one.
template <class T>
inline T output_gain(T output_level, T plain_level) {
    return limit_gain(output_level, output_allowed(plain_level));
}

// The output's bound on up to two channels side by side: the levels of the
// corrected output of channels 0 and 1 in lanes 0 and 1, those of the
// uncorrected output in lanes 2 and 3. An absent channel's lanes stay 0 and
// are never held.
struct OutputBound {
    Lanes4 levels{};

    // From rest: for a correction that starts where both outputs were the same.
    void restart() { levels = Lanes4{}; }

    // Takes one sample of each output and scales the corrected one (in place)
    // by output_gain.
    void hold(std::array<float, 2>& out, const std::array<float, 2>& uncorrected, float release) {
        levels = follow_peak(levels, Lanes4{out[0], out[1], uncorrected[0], uncorrected[1]}, release);
        const Lanes4 allowed = output_allowed(__builtin_shufflevector(levels, levels, 2, 3, 2, 3));
        // The quotient only a held channel needs: nearly always none is, and
        // every gain is 1. (Lanes 2 and 3, the uncorrected levels against
        // their own bounds, never are.)
        if (!any_lane(levels > allowed)) return;
        const Lanes4 gain = limit_gain(levels, allowed);
        out[0] *= gain[0];
        out[1] *= gain[1];
    }
};

}  // namespace qb
