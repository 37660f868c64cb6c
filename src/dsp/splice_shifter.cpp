#include "dsp/splice_shifter.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "base/convert.h"
#include "base/max_number.h"
#include "base/pi.h"
#include "formant/correction_limiter.h"

namespace qb {

namespace {

std::uint64_t next_pow2(std::uint64_t n) { return std::bit_ceil(std::max<std::uint64_t>(n, 1)); }

Biquad anti_alias_lowpass(float sample_rate, std::uint64_t decimation) {
    // Well below the decimated Nyquist, so the coarse search sees no aliases.
    const float fc = 0.4f * sample_rate / static_cast<float>(decimation);
    return butterworth_lowpass(fc * TWO_PI_F / sample_rate);
}

float crossover_w(float sample_rate) { return TWO_PI_F * 1000.0f / sample_rate; }  // 1 kHz

}  // namespace

SpliceShifter::SpliceShifter() {
    write_timings(mode_timings(EngineMode::Studio, sample_rate));
    aa_coeffs = anti_alias_lowpass(sample_rate, 4);
    xover_lp = butterworth_lowpass(crossover_w(sample_rate));
    xover_hp = butterworth_highpass(crossover_w(sample_rate));
    limiter_release = correction_limiter_release(sample_rate);
}

void SpliceShifter::write_timings(const ModeTimings& t) {
    latency_compensated = t.latency_compensated;
    target_delay = t.target_delay;
    min_delay = t.min_delay;
    max_delay = t.max_delay;
    min_jump = t.min_jump;
    splice_check_period = t.splice_check_period;
    ncc_length = t.ncc_length;
    pre_roll = t.pre_roll;
    jump_tolerance = t.jump_tolerance;
    onset_hold = t.onset_hold;
    search_margin = t.search_margin;
    search_span = t.search_span;
    corr_threshold = t.corr_threshold;
    threshold_exponent = t.threshold_exponent;
    min_crossfade = t.min_crossfade;
    max_crossfade = t.max_crossfade;
    onset_crossfade = t.onset_crossfade;
    onset_min_corr = t.onset_min_corr;
    windowed_ncc = t.windowed_ncc;
    sinc_interp = t.sinc_interp;
    onset_splicing = t.onset_splicing;
    dry_delay = round_half_away_u32(latency_compensated ? target_delay : min_delay + pre_roll);
    drift_cap = static_cast<double>(ring_size()) - static_cast<double>(ncc_length) - 32.0;
}

void SpliceShifter::configure(std::uint64_t channels, float rate) {
    sample_rate = rate;

    // The ring must hold the longest search window, crossfade and delay of any
    // mode with the interpolator's taps around the read point, and one LPC frame.
    formant_analyzer.configure(rate);
    const double heads = longest_reach(rate) + static_cast<double>(INTERP_TAPS);
    const double lpc_frame = static_cast<double>(formant_analyzer.frame_length());
    const std::uint64_t size = next_pow2(whole_part_u64(std::max(heads, lpc_frame)) + 64);
    ring_mask = size - 1;

    input_rings.assign(channels, std::vector<float>(size, 0.0f));
    residual_rings.assign(channels, std::vector<float>(size, 0.0f));
    mono_ring.assign(size, 0.0f);
    coeff_history.assign(size, ReflectionCoeffs{});

    decimation = std::max<std::uint64_t>(1, round_half_away_u64(rate / DECIMATED_RATE));
    const std::uint64_t decimated_size = next_pow2(size / decimation + 64);
    decimated_ring.assign(decimated_size, 0.0f);
    decimated_mask = decimated_size - 1;

    aa_coeffs = anti_alias_lowpass(rate, decimation);

    search_window.assign(size, 0.0f);
    search_reference.assign(size, 0.0f);
    search_region.assign(2 * size, 0.0f);
    fine_scores.assign(2 * size, 0.0f);
    search_window_length = 0;
    search_raw_reference.assign(size, 0.0f);
    coarse_energy.configure(decimated_size);
    fine_energy.configure(size);

    detector.configure(rate);
    channel_formant.assign((channels + FORMANT_GROUP - 1) / FORMANT_GROUP, ChannelFormantState{});
    formant_wet.assign(channels, 0.0f);
    formant_plain.assign(channels, 0.0f);
    const std::uint64_t counted = std::max<std::uint64_t>(1, channels);
    channel_scale = std::has_single_bit(counted) ? 1.0f / static_cast<float>(counted) : 0.0f;

    xover_lp = butterworth_lowpass(crossover_w(rate));
    xover_hp = butterworth_highpass(crossover_w(rate));
    limiter_release = correction_limiter_release(rate);

    write_timings(mode_timings(EngineMode::Studio, rate));
    heads_idle = false;
    reset();
}

void SpliceShifter::restart_heads() {
    // Whatever the formant path prepared was for the heads being replaced.
    formant_prepared_at = 0;
    delay_a = min_delay;
    delay_b = min_delay;
    crossfading = false;
    xfade_pos = 0.0f;
    splice_corr = 1.0f;
    gain_a = 1.0f;
    gain_b = 0.0f;
    splice_countdown = std::max<std::uint64_t>(1, splice_check_period);
    hold_countdown = 0;
    drift_ramp = 1.0;
    pending_kind = OnsetKind::NoOnset;
    last_onset.reset();
    taps_a = interpolation_taps(delay_a);
}

void SpliceShifter::reset() {
    for (auto& ring : input_rings) std::fill(ring.begin(), ring.end(), 0.0f);
    for (auto& ring : residual_rings) std::fill(ring.begin(), ring.end(), 0.0f);
    std::fill(mono_ring.begin(), mono_ring.end(), 0.0f);
    std::fill(decimated_ring.begin(), decimated_ring.end(), 0.0f);
    // The positions start again with other samples.
    coarse_energy.forget();
    fine_energy.forget();
    aa_state = {};
    // Starting one ring ahead makes every position up to a ring behind the
    // writer a valid, non-negative position.
    write_pos = ring_mask + 1;
    decimated_pos = write_pos / decimation;
    decimation_phase = write_pos % decimation;
    level_sum.fill(0.0f);
    detector.reset();
    formant_analyzer.reset();
    std::fill(coeff_history.begin(), coeff_history.end(), ReflectionCoeffs{});
    formant_mix = 0.0f;
    formant_active = false;
    formant_start_countdown = 0;
    restart_heads();
}

void SpliceShifter::apply_mode(EngineMode mode) {
    const ModeTimings t = mode_timings(mode, sample_rate);
    // The whitening path runs half an LPC frame behind the input; a mode with
    // another delay cannot continue the running correction.
    const std::uint64_t latency = t.uses_formant_latency ? formant_analyzer.frame_length() / 2 : 0;
    if (latency != formant_latency) {
        formant_active = false;
        formant_mix = 0.0f;
    }
    formant_latency = latency;
    write_timings(t);
    restart_heads();
    const bool leaving_hq = heads_idle && mode != EngineMode::HQ;
    heads_idle = mode == EngineMode::HQ;
    // A correction that runs on from HQ into Studio recolours what the
    // restarted heads read from rest, as when it switches on: in HQ its
    // recolouring and crossover had nothing to filter. (Their states from
    // before belonged to wherever the heads had drifted, not to where they
    // restart, so neither start is the smoother one.)
    if (leaving_hq) {
        for (ChannelFormantState& st : channel_formant) {
            st.synthesis_state = {};
            st.xover_state = {};
            st.band_levels = Lanes4{};
        }
    }
}

std::uint32_t SpliceShifter::latency() const { return dry_delay; }

InterpTaps SpliceShifter::interpolation_taps(double delay) const {
    return qb::interpolation_taps(interp_table, sinc_interp, write_pos, delay);
}

void SpliceShifter::control_step(float new_ratio) {
    ratio = new_ratio;

    const std::uint64_t channels = input_rings.size();
    const float n = static_cast<float>(std::max<std::uint64_t>(1, channels));
    // Over a power-of-two count the exact reciprocal gives the quotient's bits.
    const float level = channel_scale != 0.0f ? level_sum[0] * channel_scale : level_sum[0] / n;
    const float signal = channel_scale != 0.0f ? level_sum[1] * channel_scale : level_sum[1] / n;
    level_sum.fill(0.0f);

    mono_ring[write_pos & ring_mask] = signal * n;

    const float y = aa_coeffs.step(aa_state[1], aa_coeffs.step(aa_state[0], signal));
    if (decimation_phase == 0) decimated_ring[decimated_pos & decimated_mask] = y;

    if (formant_active) formant_whiten_and_store();

    const Onset onset = detector.step(level, signal);
    if (onset.kind != OnsetKind::NoOnset) {
        const std::uint64_t back = whole_part_u64(onset.look_back);
        last_onset = write_pos > back ? write_pos - back : 0;
    }

    ++write_pos;
    if (++decimation_phase == decimation) {
        decimation_phase = 0;
        ++decimated_pos;
    }

    // The correction's control has nothing to do while it is off and not asked for.
    if (formant_active || formant_target > 0.0f) formant_control();
    if (heads_idle) return;

    // Drift of head A; a hold pauses it, and the smoothstep of drift_ramp
    // brings the playback speed back without a step after a hold.
    const double drift = max_number(0.0, 1.0 - static_cast<double>(ratio));
    const double cap = drift_cap;
    if (hold_countdown > 0) {
        --hold_countdown;
    } else if (drift_ramp < 1.0) {
        drift_ramp = std::min(1.0, drift_ramp + 1.0 / static_cast<double>(0.003f * sample_rate));
        const double r = drift_ramp;
        delay_a = std::min(delay_a + drift * (r * r) * (3.0 - 2.0 * r), cap);
    } else {
        // The ramp's factor is exactly one once it has run out.
        delay_a = std::min(delay_a + drift, cap);
    }

    NextStep next = NextStep::Taps;
    if (onset.kind != OnsetKind::NoOnset && primed && onset_splicing) {
        next = register_attack(onset.kind, onset.look_back);
    } else if (pending_kind != OnsetKind::NoOnset) {
        next = advance_pending();
    } else if (crossfading) {
        next = NextStep::Progress;
    } else {
        periodic_splice_check();
    }
    if (next == NextStep::Progress) crossfade_progress(drift, cap);

    set_taps(taps_a, delay_a);
    if (crossfading) set_taps(taps_b, delay_b);
}

void SpliceShifter::crossfade_progress(double drift, double cap) {
    // Head B keeps playing at the full drift rate: it must not pause or jump
    // while it is still heard.
    delay_b = std::min(delay_b + drift, cap);
    xfade_pos += 1.0f;
    if (xfade_pos >= xfade_len) {
        crossfading = false;
        gain_a = 1.0f;
        gain_b = 0.0f;
        return;
    }
    const float t = std::clamp(xfade_pos / xfade_len, 0.0f, 1.0f);
    const CrossfadeGains g = crossfade_gains(t, splice_corr);
    gain_a = g.a;
    gain_b = g.b;
}

void SpliceShifter::periodic_splice_check() {
    if (--splice_countdown != 0) return;
    splice_countdown = std::max<std::uint64_t>(1, splice_check_period);

    const double hi = delay_a - min_jump;
    if (min_delay > hi) return;

    // An attack that head A is about to play, or played less than 5 ms ago,
    // postpones the splice, but by no more than 5 ms of drift past max_delay.
    if (last_onset) {
        const double p = static_cast<double>(*last_onset);
        const double head = static_cast<double>(write_pos) - delay_a;
        const double grace = 0.005 * static_cast<double>(sample_rate);
        if (p < head + static_cast<double>(max_crossfade) && p > head - grace && delay_a < max_delay + grace) return;
    }

    // The needed correlation falls from corr_threshold to 0 as head A drifts
    // toward max_delay. Classic's infinite threshold is never met, not even
    // where it turns into NaN (infinity x 0).
    const double w = std::clamp((hi - min_delay) / std::max(1.0, max_delay - min_jump - min_delay), 0.0, 1.0);
    const float need =
        corr_threshold * (1.0f - static_cast<float>(std::pow(w, static_cast<double>(threshold_exponent))));
    const bool forced = delay_a >= max_delay;
    // A correlation never exceeds 1: when no result could be accepted, the
    // search would only be thrown away.
    if (!forced && !(need <= 1.0f)) return;

    // Unless forced, only an interior result is taken.
    const SpliceSearchResult r = find_splice_point(delay_a, min_delay, hi, !forced);
    if (r.status == SpliceStatus::NoCandidates) return;
    if (!forced && !(r.status == SpliceStatus::Found && r.corr >= need)) return;

    const float jump = static_cast<float>(delay_a) - static_cast<float>(r.delay);
    const float len = std::fmax(CROSSFADE_FLOOR, std::fmin(max_crossfade, std::fmax(min_crossfade, jump)));
    start_crossfade(r.delay, r.corr, len);
}

}  // namespace qb
