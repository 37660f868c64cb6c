#pragma once
#include <array>
#include <cstdint>

#include "base/biquad.h"

namespace qb {

// What one detector step reports. The values are fixed: engines store and
// compare them.
enum class OnsetKind : std::uint8_t { HighBand = 0, Broadband = 1, NoOnset = 2 };

// One step's verdict: the kind, and how many samples before the current one
// the attack began (meaningful only with HighBand or Broadband).
struct Onset {
    OnsetKind kind;
    float look_back;
};

// Pick-attack detector, one sample at a time.
//
// A pick shows first as a click above 2 kHz, so the signal goes through a
// fourth-order high-pass and its rectified output is followed by a fast and a
// slow envelope; the overall level gets the same pair. An attack is a fast
// envelope jumping well above its slow one. After an onset the detector stays
// deaf for a refractory time and until the envelopes settle; a note whose high
// band keeps ringing re-arms in "hold mode", where a new attack must also beat
// twice the smoothed envelope, so the ringing itself is not taken for picks.
//
// A plain value record: no allocation, no lock; the engines embed one each.
struct TransientDetector {
    std::array<BiquadState, 2> hp_state{};  // section 1, then section 2
    std::uint64_t refractory_left = 0;
    std::uint64_t refractory = 0;
    float broad_fast = 0.0f;
    float broad_slow = 0.0f;
    float high_fast = 0.0f;
    float high_slow = 0.0f;
    float broad_attack = 0.0f;
    float fast_release = 0.0f;
    float slow_coeff = 0.0f;
    float high_attack = 0.0f;
    float broad_smooth = 0.0f;
    float broad_rise = 0.0f;
    float broad_fall = 0.0f;
    float high_smooth = 0.0f;
    float high_rise = 0.0f;
    float high_fall = 0.0f;
    Biquad hp;  // shared by both high-pass sections
    float peak_hold = 0.0f;
    float high_look_back = 0.0f;
    float broad_look_back = 0.0f;
    bool armed = true;
    bool hold_mode = false;

    // Ready for 48 kHz, exactly as configure(48000) leaves it.
    TransientDetector();

    void configure(float sample_rate);
    void reset();

    // level: mean |x| over the channels; signal: mean x over the channels.
    Onset step(float level, float signal);
};

// One-pole follower coefficient for a time constant of t seconds:
// 1 - exp(-1 / (t * sr)), evaluated in single precision in that order.
float follower_coeff(float t_seconds, float sample_rate);

}  // namespace qb
