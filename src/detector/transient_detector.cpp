/*
 * Sets the detector's follower coefficients, shared high-pass and timing spans for one sample
 * rate, then clears its running state, so changing the rate also re-arms it.
 */
#include "detector/transient_detector.h"

#include <cmath>

#include "base/convert.h"
#include "base/pi.h"

namespace qb {

// Example: 5 ms at 48 kHz gives a span of 240 samples and 1 - exp(-1/240), about 0.0042; a zero
// span gives 1, so the follower jumps to its input.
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

    // 50 ms is 2400 samples at 48 kHz; a NaN or negative rate gives 0.
    refractory = whole_part_u64(static_cast<double>(0.05f * sample_rate));
    high_look_back = 0.0005f * sample_rate;
    broad_look_back = 0.002f * sample_rate;
    reset();
}

// Keeps the coefficients; the detector comes out armed, so the first attack after a reset can
// report.
void TransientDetector::reset() {
    hp_state = {};
    broad_fast = broad_slow = high_fast = high_slow = 0.0f;
    broad_smooth = high_smooth = 0.0f;
    peak_hold = 0.0f;
    refractory_left = 0;
    armed = true;
    hold_mode = false;
}

}  // namespace qb
