#pragma once
#include <array>
#include <cmath>
#include <cstdint>

#include "base/biquad.h"
#include "base/max_number.h"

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
    // Inline: the splice shifter steps it every sample.
    Onset step(float level, float signal);

  private:
    static float follow(float e, float v, float c) { return e + (v - e) * c; }
};

// One-pole follower coefficient for a time constant of t seconds:
// 1 - exp(-1 / (t * sr)), evaluated in single precision in that order.
float follower_coeff(float t_seconds, float sample_rate);

inline Onset TransientDetector::step(float level, float signal) {
    // Fourth-order high-pass: the same section twice.
    const float y = hp.step(hp_state[1], hp.step(hp_state[0], signal));
    const float h = std::fabs(y);

    // Envelopes; the coefficient is picked on the value before this step.
    broad_fast = follow(broad_fast, level, broad_fast < level ? broad_attack : fast_release);
    broad_slow = follow(broad_slow, level, slow_coeff);
    high_fast = follow(high_fast, h, high_fast < h ? high_attack : fast_release);
    high_slow = follow(high_slow, h, slow_coeff);

    // Hold mode compares against the smoothed envelopes of the previous step.
    const float broad_before = broad_smooth;
    const float high_before = high_smooth;
    broad_smooth = follow(broad_smooth, broad_fast, broad_fast > broad_smooth ? broad_rise : broad_fall);
    high_smooth = follow(high_smooth, high_fast, high_fast > high_smooth ? high_rise : high_fall);

    // The refractory count as this step found it decides whether it may report.
    const std::uint64_t r = refractory_left;
    if (r > 0) refractory_left = r - 1;

    // The held peak stays when the envelope is NaN.
    peak_hold = max_number(peak_hold, high_fast);

    // Re-arming: once the overall level has settled, either the high band has
    // too (a fresh start) or it has decayed well below its peak while still
    // ringing (hold mode).
    if (broad_fast < 1.5f * broad_slow && (!armed || hold_mode)) {
        if (high_fast < 1.5f * high_slow) {
            armed = true;
            hold_mode = false;
        } else if (!armed && high_fast < 0.25f * peak_hold) {
            armed = true;
            hold_mode = true;
        }
    }

    // Deaf until the refractory time is all but over.
    if (!(r < 2 && armed)) return {OnsetKind::NoOnset, 0.0f};

    Onset result{OnsetKind::NoOnset, 0.0f};
    if (high_fast > 0.0003f && high_fast > 4.0f * high_slow && high_fast > 0.05f * broad_fast &&
        (!hold_mode || high_fast > 2.0f * high_before)) {
        result = {OnsetKind::HighBand, high_look_back};
    } else if (broad_fast > 0.001f && broad_fast > 3.0f * broad_slow &&
               (!hold_mode || broad_fast > 2.0f * broad_before)) {
        result = {OnsetKind::Broadband, broad_look_back};
    } else {
        return result;
    }

    // An onset disarms the detector and starts the refractory time.
    armed = false;
    peak_hold = high_fast;
    refractory_left = refractory;
    return result;
}

}  // namespace qb
