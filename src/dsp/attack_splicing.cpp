#include <algorithm>
#include <cmath>

#include "base/convert.h"
#include "dsp/splice_shifter.h"

// Placement of pick attacks. Studio waits until an attack lies exactly pre_roll
// ahead of target_delay and puts head A there, so the attack sounds at the
// latency the host compensates; Live jumps at once to just before the attack,
// so it comes through a couple of milliseconds after it was played. A running
// crossfade is cut short so that it cannot smear the attack.

namespace qb {

float SpliceShifter::onset_length() const {
    return onset_crossfade * (pending_kind == OnsetKind::Broadband ? 1.5f : 1.0f);
}

// A direct jump of head A to `target`, crossfading from where it was.
void SpliceShifter::onset_splice(double target, float length) {
    const std::uint64_t n = whole_part_u64(ratio * length);
    start_crossfade(target, normalized_xcorr(n, delay_a, target), length);
}

SpliceShifter::NextStep SpliceShifter::register_attack(OnsetKind kind, float look_back) {
    pending_age = look_back;
    pending_kind = kind;  // a newer attack replaces a pending one
    return shorten_or_place();
}

SpliceShifter::NextStep SpliceShifter::advance_pending() {
    pending_age += 1.0f;
    return shorten_or_place();
}

SpliceShifter::NextStep SpliceShifter::shorten_or_place() {
    if (crossfading) {
        shorten_crossfade();
        return NextStep::Progress;
    }
    if (latency_compensated) return place_compensated();
    place_uncompensated();
    return NextStep::Taps;
}

double SpliceShifter::compensated_target() const {
    if (pending_kind != OnsetKind::Broadband) return target_delay;
    // A broadband attack gets no hold: head A keeps drifting while it plays
    // the pre_roll samples before the attack, so it starts that much earlier.
    const double r = static_cast<double>(ratio);
    return std::max(min_delay, target_delay - (1.0 - r) / r * pre_roll);
}

void SpliceShifter::shorten_crossfade() {
    float o = 0.0f;
    if (latency_compensated) {
        const double t = compensated_target();
        o = static_cast<float>(t - pre_roll - static_cast<double>(pending_age)) + -0.0005f * sample_rate;
    } else if (pending_kind == OnsetKind::HighBand) {
        o = 0.00075f * sample_rate;
    } else {
        return;  // Live lets a broadband attack wait for the crossfade
    }
    o = std::fmax(o, 8.0f);
    // Keep the progress and the gains, but end o samples from now.
    const float f = xfade_pos / xfade_len;
    if (xfade_len * (1.0f - f) > o) {
        xfade_len = o / (1.0f - f);
        xfade_pos = f * xfade_len;
    }
}

SpliceShifter::NextStep SpliceShifter::place_compensated() {
    const double t = compensated_target();
    if (t - pre_roll > static_cast<double>(pending_age)) return NextStep::Taps;  // not yet
    const OnsetKind kind = pending_kind;
    const float length = onset_length();
    pending_kind = OnsetKind::NoOnset;
    if (std::fabs(delay_a - t) > 0.5) onset_splice(t, length);
    if (kind == OnsetKind::HighBand) {
        hold_countdown = whole_part_u64(onset_hold + pre_roll);
        drift_ramp = 0.0;
    }
    return NextStep::Taps;
}

void SpliceShifter::place_uncompensated() {
    const OnsetKind kind = pending_kind;
    const float length = onset_length();
    pending_kind = OnsetKind::NoOnset;              // consumed whatever follows
    if (pending_age > 0.01f * sample_rate) return;  // too old to place

    const double age = static_cast<double>(pending_age);
    const double t = min_delay + pre_roll + age;
    if (kind == OnsetKind::HighBand) {
        if (delay_a > t + jump_tolerance) {
            onset_splice(t, length);
            hold_countdown = whole_part_u64(onset_hold + pre_roll);
        } else {
            // Close enough: stop drifting until the attack reaches the head,
            // and for onset_hold more.
            hold_countdown = whole_part_u64(std::max(0.0, delay_a - age)) + whole_part_u64(onset_hold);
        }
        drift_ramp = 0.0;
        return;
    }

    const double hi = std::min(t + search_span, delay_a - search_margin);
    if (hi > t) {
        const SpliceSearchResult r = find_splice_point(delay_a, t, hi);
        if (r.status != SpliceStatus::NoCandidates && r.corr >= onset_min_corr) {
            start_crossfade(r.delay, r.corr, length);
            return;
        }
    }
    const double sr = static_cast<double>(sample_rate);
    const double narrow = static_cast<double>(0.0004f) * sr;
    if (delay_a > t + narrow + 0.001 * sr) {
        const SpliceSearchResult r = find_splice_point(delay_a, t, t + narrow);
        if (r.status != SpliceStatus::NoCandidates) start_crossfade(r.delay, r.corr, length);
    }
}

}  // namespace qb
