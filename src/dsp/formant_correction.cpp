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

void SpliceShifter::formant_store_history() {
    // The same position and the same coefficients with which process_channel
    // whitened this sample.
    coeff_history[(write_pos - formant_latency) & ring_mask] = formant_analyzer.coeffs;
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

float SpliceShifter::formant_channel(std::size_t channel, float wet) {
    ChannelFormantState& st = channel_formant[channel];
    std::vector<float>& residual = residual_rings[channel];

    // Whitened half an analysis frame back (Studio), where the frame that
    // gave the coefficients is centred.
    const std::uint64_t p = (write_pos - formant_latency) & ring_mask;
    const float s = input_rings[channel][p];
    residual[p] = lattice_whiten(formant_analyzer.coeffs, st.analysis_state, s);

    const float r = read_heads(residual);
    const std::uint64_t head = round_half_away_u64(delay_a);
    const float y = lattice_colour(coeff_history[(write_pos - head) & ring_mask], st.synthesis_state, r);

    float lp = biquad_step(xover_lp, &st.xover_state[0], wet);
    lp = biquad_step(xover_lp, &st.xover_state[2], lp);
    float hp = biquad_step(xover_hp, &st.xover_state[4], y);
    hp = biquad_step(xover_hp, &st.xover_state[6], hp);
    return wet + (lp + hp - wet) * formant_mix;
}

}  // namespace qb
