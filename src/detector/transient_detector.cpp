#include "detector/transient_detector.h"

#include <cmath>

#include "base/biquad.h"
#include "base/convert.h"

namespace qb {

float follower_coeff(float t_seconds, float sample_rate) {
    const float span = t_seconds * sample_rate;
    const float q = -1.0f / span;
    const float e = std::exp(q);
    return 1.0f - e;
}

TransientDetector::TransientDetector() { configure(48000.0f); }

void TransientDetector::configure(float sample_rate) {
    broad_attack = follower_coeff(0.0005f, sample_rate);
    fast_release = follower_coeff(0.005f, sample_rate);
    slow_coeff = follower_coeff(0.03f, sample_rate);
    high_attack = follower_coeff(0.0002f, sample_rate);
    broad_rise = follower_coeff(0.01f, sample_rate);
    broad_fall = follower_coeff(0.1f, sample_rate);
    high_rise = follower_coeff(0.002f, sample_rate);
    high_fall = follower_coeff(0.05f, sample_rate);

    // Butterworth high-pass at 2 kHz; both sections share it.
    const BiquadCoeffs hp = butterworth_highpass(12566.371f / sample_rate);
    hp_a1 = hp[0];
    hp_a2 = hp[1];
    hp_b0 = hp[2];
    hp_b1 = hp[3];
    hp_b2 = hp[4];

    refractory = whole_part_u64(static_cast<double>(0.05f * sample_rate));
    high_look_back = 0.0005f * sample_rate;
    broad_look_back = 0.002f * sample_rate;
    reset();
}

void TransientDetector::reset() {
    for (float& z : hp_state) z = 0.0f;
    broad_fast = broad_slow = high_fast = high_slow = 0.0f;
    broad_smooth = high_smooth = 0.0f;
    peak_hold = 0.0f;
    refractory_left = 0;
    armed = true;
    hold_mode = false;
}

namespace {

inline float follow(float e, float v, float c) { return e + (v - e) * c; }

}  // namespace

Onset TransientDetector::step(float level, float signal) {
    // 1. Fourth-order high-pass: the same section twice.
    const BiquadCoeffs sec = {hp_a1, hp_a2, hp_b0, hp_b1, hp_b2};
    const float y = biquad_step(sec, &hp_state[2], biquad_step(sec, &hp_state[0], signal));
    const float h = std::fabs(y);

    // 2. Envelopes; the coefficient is picked on the value before this step.
    broad_fast = follow(broad_fast, level, broad_fast < level ? broad_attack : fast_release);
    broad_slow = follow(broad_slow, level, slow_coeff);
    high_fast = follow(high_fast, h, high_fast < h ? high_attack : fast_release);
    high_slow = follow(high_slow, h, slow_coeff);

    // 3. Hold mode compares against the smoothed envelopes of the previous step.
    const float bp = broad_smooth;
    const float hp = high_smooth;
    broad_smooth = follow(broad_smooth, broad_fast, broad_fast > broad_smooth ? broad_rise : broad_fall);
    high_smooth = follow(high_smooth, high_fast, high_fast > high_smooth ? high_rise : high_fall);

    // 4.
    const std::uint64_t r = refractory_left;
    if (r > 0) refractory_left = r - 1;

    // 5. fmax keeps the held peak when the envelope is NaN.
    peak_hold = std::fmax(peak_hold, high_fast);

    // 6. Re-arming.
    if (broad_fast < 1.5f * broad_slow && (!armed || hold_mode)) {
        if (high_fast < 1.5f * high_slow) {
            armed = true;
            hold_mode = false;
        } else if (!armed && high_fast < 0.25f * peak_hold) {
            armed = true;
            hold_mode = true;
        }
    }

    // 7.
    if (!(r < 2 && armed)) return {OnsetKind::NoOnset, 0.0f};

    Onset result{OnsetKind::NoOnset, 0.0f};
    if (high_fast > 0.0003f && high_fast > 4.0f * high_slow && high_fast > 0.05f * broad_fast &&
        (!hold_mode || high_fast > 2.0f * hp)) {
        result = {OnsetKind::HighBand, high_look_back};
    } else if (broad_fast > 0.001f && broad_fast > 3.0f * broad_slow &&
               (!hold_mode || broad_fast > 2.0f * bp)) {
        result = {OnsetKind::Broadband, broad_look_back};
    } else {
        return result;
    }

    // 11.
    armed = false;
    peak_hold = high_fast;
    refractory_left = refractory;
    return result;
}

}  // namespace qb
