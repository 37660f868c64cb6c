#include "detector/transient_detector.h"

#include <cmath>

#include "base/convert.h"
#include "base/max_number.h"
#include "base/pi.h"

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
    hp = butterworth_highpass(TWO_PI_F * 2000.0f / sample_rate);

    refractory = whole_part_u64(static_cast<double>(0.05f * sample_rate));
    high_look_back = 0.0005f * sample_rate;
    broad_look_back = 0.002f * sample_rate;
    reset();
}

void TransientDetector::reset() {
    hp_state = {};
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
