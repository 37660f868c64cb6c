#include <algorithm>
#include <cmath>

#include "base/convert.h"
#include "dsp/splice_shifter.h"
#include "formant/lpc_lattice.h"

namespace qb {

// The correction whitens the input with the envelope of its own time, sends
// the residual through the same heads as the input, and recolours what head A
// reads with the envelope that belonged to the position it reads. The partials
// move down; the envelope stays where it was. Only the band above the 1 kHz
// crossover takes the corrected signal: below it the predictor's order is
// spent on single partials rather than on an envelope.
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
// biquad_step does for one channel.
inline Lanes4 section(const BiquadCoeffs& c, Lanes4* z, Lanes4 u) {
    const Lanes4 y = broadcast(c[2]) * u + z[0];
    z[0] = broadcast(c[3]) * u - broadcast(c[0]) * y + z[1];
    z[1] = broadcast(c[4]) * u - broadcast(c[1]) * y;
    return y;
}

// The rings of a group's channels, one per lane; a lane without a channel
// reads the group's first channel, so it runs on real samples and is ignored.
LaneRings lane_rings(const std::vector<std::vector<float>>& rings, std::size_t group) {
    LaneRings out{};
    for (std::size_t i = 0; i < FORMANT_LANES; ++i) {
        const std::size_t c = group * FORMANT_LANES + i;
        out[i] = rings[c < rings.size() ? c : group * FORMANT_LANES].data();
    }
    return out;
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
        const std::size_t lanes = std::min(FORMANT_LANES, channels - g * FORMANT_LANES);
        const LaneRings in = lane_rings(input_rings, g);
        const Lanes4 s = {in[0][p], in[1][p], in[2][p], in[3][p]};
        Lanes4 e = whiten_stages(k, st.analysis_state, s);
        for (std::size_t i = 0; i < FORMANT_LANES; ++i) e[i] = finite_or_restart(st.analysis_state, e[i], s[i], i);
        for (std::size_t i = 0; i < lanes; ++i) residual_rings[g * FORMANT_LANES + i][p] = e[i];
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
        const std::size_t lanes = std::min(FORMANT_LANES, channels - g * FORMANT_LANES);
        const Lanes4 plain = read_heads_lanes(lane_rings(input_rings, g));
        const Lanes4 residual = read_heads_lanes(lane_rings(residual_rings, g));
        Lanes4 y = colour_stages(k, st.synthesis_state, residual);
        for (std::size_t i = 0; i < FORMANT_LANES; ++i) y[i] = finite_or_restart(st.synthesis_state, y[i], residual[i], i);

        Lanes4 lp = section(xover_lp, &st.xover_state[0], plain);
        lp = section(xover_lp, &st.xover_state[2], lp);
        Lanes4 hp = section(xover_hp, &st.xover_state[4], y);
        hp = section(xover_hp, &st.xover_state[6], hp);
        const Lanes4 wet = plain + (lp + hp - plain) * mix;
        for (std::size_t i = 0; i < lanes; ++i) formant_wet[g * FORMANT_LANES + i] = wet[i];
    }
    formant_prepared_at = write_pos;
}

}  // namespace qb
