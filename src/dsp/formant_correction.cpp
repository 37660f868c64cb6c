#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/convert.h"
#include "dsp/splice_shifter.h"
#include "formant/correction_limiter.h"
#include "formant/lpc_lattice.h"

namespace qb {

// The correction whitens the input with the envelope of its own time, sends
// the residual through the same heads as the input, and recolours what head A
// reads with the envelope that belonged to the position it reads. The partials
// move down; the envelope stays where it was. Only the band above the 1 kHz
// crossover takes the corrected signal: below it the predictor's order is
// spent on single partials rather than on an envelope. That band is held
// within a limit of the plain signal's high band (correction_limiter.h),
// since at onsets, where the whitening and the recolouring disagree, the
// recolouring alone can lift it many times over. The plain shifted signal
// is handed out beside the corrected one: the plug-in holds its whole
// output, after the low cut and the mix, within a limit of what that output
// would be from the plain signal (correction_limiter.h).
//
// Each channel's arithmetic is its own; running the channels in lanes only
// shares the instructions. Nothing a channel computes here depends on the
// sample its process_channel call has just written: the heads read at least
// one sample back (no head comes closer than min_delay, which is at least 3 in
// every mode), and the residual written this sample is read at the earliest
// by the next one. So the whole sample can be prepared at the first call, and
// the whitening can wait until every channel's input is in.

namespace {

// One second-order section on lanes, transposed direct form II, as
// Biquad::step does for one channel.
inline Lanes4 section(const Biquad& c, Lanes4* z, Lanes4 u) {
    const Lanes4 y = broadcast(c.b0) * u + z[0];
    z[0] = broadcast(c.b1) * u - broadcast(c.a1) * y + z[1];
    z[1] = broadcast(c.b2) * u - broadcast(c.a2) * y;
    return y;
}

// What one read covers for group g: lanes 0 and 1 read the input of the
// group's two channels, lanes 2 and 3 their residual. A group of one channel
// reads it twice over; the second lane is ignored.
LaneRings group_rings(const SpliceShifter& s, std::size_t group) {
    const std::size_t c0 = group * FORMANT_GROUP;
    const std::size_t c1 = c0 + 1 < s.input_rings.size() ? c0 + 1 : c0;
    return {s.input_rings[c0].data(), s.input_rings[c1].data(), s.residual_rings[c0].data(),
            s.residual_rings[c1].data()};
}

// read_taps on every lane's ring: the same products, added in tap order.
inline Lanes4 read_lanes(const InterpTaps& taps, const LaneRings& r, std::uint64_t mask) {
    Lanes4 acc{};
    for (std::uint64_t i = 0; i < taps.count; ++i) {
        const std::uint64_t at = (taps.start + i) & mask;
        acc += Lanes4{r[0][at], r[1][at], r[2][at], r[3][at]} * broadcast(taps.weights[i]);
    }
    return acc;
}

// True when every lane of every vector is a number and finite. A finite
// value less itself is 0, anything else gives NaN, and a NaN survives the
// sum of the lanes: one comparison, true nearly always.
template <class... V>
inline bool all_finite(V... v) {
    Lanes4 z = ((v - v) + ...);
    z += __builtin_shufflevector(z, z, 2, 3, 0, 1);
    z += __builtin_shufflevector(z, z, 1, 0, 3, 2);
    return z[0] == 0.0f;
}

// Lanes of a lattice's output that did not stay finite take the lattice's
// input and restart their states. (Lanes 2 and 3 only carry zeros here.)
template <std::size_t N>
inline Lanes4 keep_finite(LatticeStates<Lanes4>& state, Lanes4 out, Lanes4 in) {
    if (all_finite(out)) return out;
    for (std::size_t i = 0; i < N; ++i) out[i] = finite_or_restart(state, out[i], in[i], i);
    return out;
}

// Channel `lane` of a group whose crossover went non-finite (its heads read a
// NaN or an infinity) starts its crossover and its levels again from rest,
// as the lattices do, instead of keeping the NaN in their states for good.
inline void restart_band_states(ChannelFormantState& st, std::size_t lane) {
    for (Lanes4& z : st.xover_state) {
        z[lane] = 0.0f;
        z[lane + 2] = 0.0f;
    }
    st.band_levels[lane] = 0.0f;
    st.band_levels[lane + 2] = 0.0f;
}

}  // namespace

Lanes4 SpliceShifter::read_heads_lanes(const LaneRings& rings) const {
    const Lanes4 a = read_lanes(taps_a, rings, ring_mask);
    if (!crossfading) return a;
    const Lanes4 b = read_lanes(taps_b, rings, ring_mask);
    return a * broadcast(gain_a) + b * broadcast(gain_b);
}

void SpliceShifter::formant_whiten_and_store() {
    // Half an analysis frame back (Studio), where the frame that gave the
    // coefficients is centred.
    const std::uint64_t p = (write_pos - formant_latency) & ring_mask;
    const ReflectionCoeffs& k = formant_analyzer.coeffs;
    const std::size_t channels = input_rings.size();
    for (std::size_t g = 0; g < channel_formant.size(); ++g) {
        ChannelFormantState& st = channel_formant[g];
        const LaneRings r = group_rings(*this, g);
        const Lanes4 s = {r[0][p], r[1][p], 0.0f, 0.0f};
        const Lanes4 e = keep_finite<FORMANT_GROUP>(st.analysis_state, whiten_stages(k, st.analysis_state, s), s);
        const std::size_t c0 = g * FORMANT_GROUP;
        residual_rings[c0][p] = e[0];
        if (c0 + 1 < channels) residual_rings[c0 + 1][p] = e[1];
    }
    // The same position and the same coefficients as the whitening.
    coeff_history[p] = k;
}

void SpliceShifter::formant_control() {
    if (formant_target > 0.0f && !formant_active) {
        formant_active = true;
        // The residual ring and the history hold nothing usable until the
        // farthest a head can reach, and one analysis frame, are written.
        const double reach = static_cast<double>(ncc_length) + static_cast<double>(max_crossfade) + max_delay + 16.0;
        const std::uint64_t wait = whole_part_u64(reach) + formant_analyzer.frame_length();
        formant_start_countdown = std::min(ring_mask, wait);
        for (ChannelFormantState& st : channel_formant) st = ChannelFormantState{};
    }
    if (!formant_active) return;

    if (formant_start_countdown > 0) {
        --formant_start_countdown;
    } else {
        const float step = 1.0f / (sample_rate * 0.02f);  // a full swing in 20 ms
        if (formant_target > formant_mix) {
            formant_mix = std::fmin(formant_mix + step, formant_target);
        } else if (formant_target < formant_mix) {
            formant_mix = std::fmax(formant_mix - step, formant_target);
        }
    }

    if (formant_target == 0.0f && formant_mix == 0.0f) {
        formant_active = false;
        return;
    }

    if (formant_analyzer.tick()) {
        // The newest frame of the mono ring, oldest first, ending with the
        // sample just written.
        const std::uint64_t length = formant_analyzer.frame_length();
        const std::uint64_t size = ring_mask + 1;
        const std::uint64_t from = (write_pos - length) & ring_mask;
        const std::uint64_t first = std::min(length, size - from);
        float* const dst = formant_analyzer.frame.data();
        std::copy_n(mono_ring.data() + from, first, dst);
        std::copy_n(mono_ring.data(), length - first, dst + first);
        formant_analyzer.analyze();
    }
}

float SpliceShifter::formant_channel(std::size_t channel) {
    if (formant_prepared_at != write_pos) formant_prepare();
    return formant_wet[channel];
}

void SpliceShifter::formant_prepare() {
    const std::uint64_t head = round_half_away_u64(delay_a);
    const ReflectionCoeffs& k = coeff_history[(write_pos - head) & ring_mask];
    const Lanes4 mix = broadcast(formant_mix);
    const std::size_t channels = input_rings.size();
    for (std::size_t g = 0; g < channel_formant.size(); ++g) {
        ChannelFormantState& st = channel_formant[g];
        const Lanes4 plain = read_heads_lanes(group_rings(*this, g));
        const Lanes4 residual = __builtin_shufflevector(plain, Lanes4{}, 2, 3, 4, 5);  // idle lanes 0
        const Lanes4 y =
            keep_finite<FORMANT_GROUP>(st.synthesis_state, colour_stages(k, st.synthesis_state, residual), residual);

        // The low band of the plain signal (the idle lanes at rest); the high
        // band of the corrected signal, and beside it that of the plain one,
        // which the limiter measures the corrected band against.
        Lanes4 lp = section(xover_lp, &st.xover_state[0], __builtin_shufflevector(plain, Lanes4{}, 0, 1, 4, 5));
        lp = section(xover_lp, &st.xover_state[2], lp);
        Lanes4 hp = section(xover_hp, &st.xover_state[4], __builtin_shufflevector(y, plain, 0, 1, 4, 5));
        hp = section(xover_hp, &st.xover_state[6], hp);

        st.band_levels = follow_peak(st.band_levels, hp, limiter_release);
        const Lanes4 plain_levels = __builtin_shufflevector(st.band_levels, st.band_levels, 2, 3, 2, 3);
        const Lanes4 limited = hp * correction_gain(st.band_levels, plain_levels);
        Lanes4 wet = plain + (lp + limited - plain) * mix;
        if (!all_finite(lp, hp)) {
            for (std::size_t i = 0; i < FORMANT_GROUP; ++i) {
                if (all_finite(Lanes4{lp[i], hp[i], hp[i + 2], 0.0f})) continue;
                restart_band_states(st, i);
                wet[i] = plain[i];
            }
        }
        const std::size_t c0 = g * FORMANT_GROUP;
        formant_wet[c0] = wet[0];
        formant_plain[c0] = plain[0];
        if (c0 + 1 < channels) {
            formant_wet[c0 + 1] = wet[1];
            formant_plain[c0 + 1] = plain[1];
        }
    }
    formant_prepared_at = write_pos;
}

}  // namespace qb
