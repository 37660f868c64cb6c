#include "vocoder/phase_vocoder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include "dsp/convert.h"

namespace qb {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr double kTwoPiD = 6.283185307179586;

}  // namespace

float wrap_phase(float phi) { return phi - std::floor((phi + kPi) / kTwoPi) * kTwoPi; }

std::uint64_t vocoder_fft_size(float rate) {
    const std::uint64_t t = whole_part_u64(static_cast<double>(0.17066666f * rate));
    // Above 2^62 no buffer could be made anyway; the cap keeps bit_ceil defined.
    constexpr std::uint64_t kCap = std::uint64_t{1} << 62;
    return std::max<std::uint64_t>(256, std::bit_ceil(std::min(t, kCap)));
}

TransientWindow transient_window(std::uint64_t p, std::uint64_t f, std::uint64_t n, std::uint64_t hop) {
    const std::uint64_t j = f - n / 2;
    const std::uint64_t half = hop / 2;
    const bool after_start = p + half > j;
    return {p < f && after_start, after_start && p <= j + half};
}

PhaseVocoder::PhaseVocoder() {
    FftPlanner planner;
    forward_plan = planner.plan_forward(2);
    inverse_plan = planner.plan_inverse(2);
    configure(1, 48000.0f);
}

void PhaseVocoder::configure(std::uint64_t channel_count, float rate) {
    const std::uint64_t n = vocoder_fft_size(rate);
    const std::uint64_t bins = n / 2 + 1;

    // Everything is built aside first, so a failed allocation leaves the
    // running configuration whole.
    std::vector<float> new_window(n);
    const float fn = static_cast<float>(n);
    for (std::uint64_t i = 0; i < n; ++i) {
        new_window[i] = 0.5f - 0.5f * std::cos(static_cast<float>(i) * kTwoPi / fn);
    }

    FftPlanner planner;
    auto fwd = planner.plan_forward(n);
    auto inv = planner.plan_inverse(n);

    VocoderChannel tmpl;
    tmpl.in_ring.assign(2 * n, 0.0f);
    tmpl.out_ring.assign(2 * n, 0.0f);
    tmpl.prev_mags.assign(bins, 0.0f);
    tmpl.prev_phases.assign(bins, 0.0f);
    tmpl.prev_offset.assign(bins, 0.0f);
    tmpl.prev_owner.assign(bins, -1);
    std::vector<VocoderChannel> new_channels(channel_count, tmpl);

    std::vector<std::uint64_t> new_peaks;
    new_peaks.reserve(bins);
    std::vector<float> new_frame(n, 0.0f);
    std::vector<Complex> new_spectrum(bins, Complex{0.0f, 0.0f});
    std::vector<Complex> new_out_spectrum(bins, Complex{0.0f, 0.0f});
    std::vector<float> new_mags(bins, 0.0f);
    std::vector<float> new_phases(bins, 0.0f);
    std::vector<std::int32_t> new_owner(bins, -1);
    std::vector<float> new_offset(bins, 0.0f);
    std::vector<float> new_log_env(bins, 0.0f);
    std::vector<float> new_cepstrum(n, 0.0f);
    std::vector<Complex> new_log_spectrum(bins, Complex{0.0f, 0.0f});
    std::vector<Complex> new_scratch(std::max(fwd->scratch_len(), inv->scratch_len()), Complex{0.0f, 0.0f});

    // Nothing below allocates or throws.
    sample_rate = rate;
    fft_size = n;
    hop = n / 4;
    ring_mask = 2 * n - 1;
    window = std::move(new_window);
    ola_gain = 1.0f / (fn * 0.375f * 4.0f);
    forward_plan = std::move(fwd);
    inverse_plan = std::move(inv);
    channels = std::move(new_channels);
    detector.configure(rate);
    frame = std::move(new_frame);
    spectrum = std::move(new_spectrum);
    out_spectrum = std::move(new_out_spectrum);
    mags = std::move(new_mags);
    phases = std::move(new_phases);
    peaks = std::move(new_peaks);
    bin_owner = std::move(new_owner);
    peak_offset = std::move(new_offset);
    log_env = std::move(new_log_env);
    cepstrum = std::move(new_cepstrum);
    log_spectrum = std::move(new_log_spectrum);
    scratch = std::move(new_scratch);
    reset();
}

void PhaseVocoder::reset() {
    for (VocoderChannel& ch : channels) {
        std::fill(ch.in_ring.begin(), ch.in_ring.end(), 0.0f);
        std::fill(ch.out_ring.begin(), ch.out_ring.end(), 0.0f);
        std::fill(ch.prev_mags.begin(), ch.prev_mags.end(), 0.0f);
        std::fill(ch.prev_phases.begin(), ch.prev_phases.end(), 0.0f);
        std::fill(ch.prev_offset.begin(), ch.prev_offset.end(), 0.0f);
        std::fill(ch.prev_owner.begin(), ch.prev_owner.end(), -1);
        ch.has_history = false;
    }
    counter = ring_mask + 1;
    phase_ref = ring_mask + 1;
    detector.reset();
    level_sum[0] = 0.0f;
    level_sum[1] = 0.0f;
    onset_pos.reset();
    formant_amount = formant_target;
}

WetDry PhaseVocoder::push_sample(std::size_t channel, float x) {
    VocoderChannel& ch = channels[channel];
    const std::uint64_t i = counter & ring_mask;
    ch.in_ring[i] = x;
    const float wet = ch.out_ring[i];
    ch.out_ring[i] = 0.0f;
    const float dry = ch.in_ring[(counter - fft_size) & ring_mask];
    level_sum[0] += std::fabs(x);
    level_sum[1] += x;
    return {wet, dry};
}

std::uint32_t PhaseVocoder::fft_length() const {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(fft_size, std::numeric_limits<std::uint32_t>::max()));
}

void PhaseVocoder::process_sample(float pitch_ratio) {
    ratio = pitch_ratio;
    const float n = static_cast<float>(std::max<std::size_t>(1, channels.size()));
    const float level = level_sum[0] / n;
    const float signal = level_sum[1] / n;
    level_sum[0] = 0.0f;
    level_sum[1] = 0.0f;

    const Onset onset = detector.step(level, signal);
    if (onset.kind == OnsetKind::HighBand) {
        onset_pos = counter - whole_part_u64(static_cast<double>(onset.look_back));
    }
    ++counter;
    if (counter % hop == 0) run_frame(counter);
}

void PhaseVocoder::run_frame(std::uint64_t f) {
    formant_ramp();

    bool transient = false;
    if (onset_pos) {
        const TransientWindow tw = transient_window(*onset_pos, f, fft_size, hop);
        transient = tw.transient;
        if (tw.move_phase_ref) phase_ref = f - fft_size / 2;
    }
    for (VocoderChannel& ch : channels) process_channel(ch, f, transient);
}

void PhaseVocoder::process_channel(VocoderChannel& ch, std::uint64_t f, bool transient) {
    const std::uint64_t n = fft_size;
    const std::uint64_t half_n = n / 2;
    const float* const win = window.data();

    // Zero-phase analysis frame: the window's centre at index 0.
    {
        const float* const ring = ch.in_ring.data();
        const std::uint64_t base = f - n;
        for (std::uint64_t i = 0; i < n; ++i) {
            const std::uint64_t j = (i + half_n) & (n - 1);
            frame[i] = ring[(base + j) & ring_mask] * win[j];
        }
    }
    forward_plan->run(frame.data(), spectrum.data(), scratch.data());

    float peak_max = 0.0f;
    for (std::uint64_t k = 0; k <= half_n; ++k) {
        const float re = spectrum[k].re;
        const float im = spectrum[k].im;
        const float m = std::hypot(re, im);
        mags[k] = m;
        phases[k] = std::atan2(im, re);
        // Written so that a NaN magnitude never becomes the maximum.
        if (m > peak_max) peak_max = m;
    }

    std::fill(out_spectrum.begin(), out_spectrum.end(), Complex{0.0f, 0.0f});
    peaks.clear();
    if (peak_max > 1e-9f) {
        const float threshold = peak_max * 1e-4f;
        for (std::uint64_t k = 1; k < half_n; ++k) {
            const float m = mags[k];
            if (m > threshold && m > mags[k - 1] && m >= mags[k + 1]) peaks.push_back(k);
        }
    }

    if (!peaks.empty()) {
        if (formant_amount > 0.0f) formant_envelope();

        const float bin_width = kTwoPi / static_cast<float>(n);
        const float fhop = static_cast<float>(hop);
        const auto t_since_ref = static_cast<std::int64_t>(f - half_n - phase_ref);
        std::uint64_t start = 0;

        for (std::size_t pi = 0; pi < peaks.size(); ++pi) {
            const std::uint64_t k = peaks[pi];

            // Region end: the lowest bin before the next peak (the highest of equals).
            std::uint64_t end = half_n;
            if (pi + 1 < peaks.size()) {
                const std::uint64_t next = peaks[pi + 1];
                end = k;
                for (std::uint64_t d = k + 1; d < next; ++d) {
                    if (mags[end] >= mags[d]) end = d;
                }
            }

            // The peak's true frequency from its phase advance since the last frame.
            const float omega = static_cast<float>(k) * bin_width;
            float omega_true = omega;
            if (ch.has_history) {
                const float delta = wrap_phase(phases[k] - ch.prev_phases[k] - omega * fhop);
                omega_true = omega + delta / fhop;
            }
            const float omega_out = ratio * omega_true;

            float phi;
            if (transient && mags[k] > 2.0f * ch.prev_mags[k]) {
                phi = 0.0f;
            } else if (ch.prev_owner[k] != -1 && ch.has_history) {
                phi = wrap_phase((omega_out - omega_true) * fhop +
                                 ch.prev_offset[static_cast<std::size_t>(ch.prev_owner[k])]);
            } else {
                // A new partial: the phase it would have had, had it been
                // shifted since the phase origin.
                double p = std::fmod(static_cast<double>(omega_true) * static_cast<double>(ratio - 1.0f) *
                                         static_cast<double>(t_since_ref),
                                     kTwoPiD);
                if (p < 0.0) p += kTwoPiD;
                phi = wrap_phase(static_cast<float>(p));
            }
            peak_offset[k] = phi;
            for (std::uint64_t d = start; d <= end; ++d) bin_owner[d] = static_cast<std::int32_t>(k);

            const float shift = (omega_out - omega_true) / bin_width;
            std::int64_t lo = saturate_i64(static_cast<double>(std::ceil(static_cast<float>(start) + shift)));
            std::int64_t hi = saturate_i64(static_cast<double>(std::floor(static_cast<float>(end) + shift)));
            lo = std::max<std::int64_t>(lo, 1);
            hi = std::min<std::int64_t>(hi, static_cast<std::int64_t>(half_n) - 1);

            if (lo <= hi) {
                // Linear interpolation of the region's magnitudes at d - shift.
                auto source = [&](std::int64_t d, float& m, std::uint64_t& src) {
                    const float x = static_cast<float>(d) - shift;
                    const std::uint64_t i0 = std::min(whole_part_u64(static_cast<double>(std::floor(x))), half_n);
                    const std::uint64_t i1 = std::min(i0 + 1, end);
                    const float frac = x - static_cast<float>(i0);
                    m = (1.0f - frac) * mags[i0] + frac * mags[i1];
                    src = frac < 0.5f ? i0 : i1;
                };

                float e_src = 0.0f;
                for (std::uint64_t d = start; d <= end; ++d) e_src += mags[d] * mags[d];
                float e_dst = 0.0f;
                for (std::int64_t d = lo; d <= hi; ++d) {
                    float m;
                    std::uint64_t src;
                    source(d, m, src);
                    e_dst += m * m;
                }
                const float gain = e_dst > 0.0f ? std::fmin(std::sqrt(e_src / e_dst), 2.0f) : 0.0f;

                for (std::int64_t d = lo; d <= hi; ++d) {
                    float m;
                    std::uint64_t src;
                    source(d, m, src);
                    const float psi = phases[src] + phi;
                    const float amp = m * gain;
                    float re = amp * std::cos(psi);
                    float im = amp * std::sin(psi);
                    const auto od = static_cast<std::uint64_t>(d);
                    if (formant_amount > 0.0f) {
                        const float factor = formant_factor(od, src);
                        re *= factor;
                        im *= factor;
                    }
                    out_spectrum[od].re += re;
                    out_spectrum[od].im += im;
                }
            }
            start = end + 1;
        }
    }

    // Synthesis and overlap-add, undoing the zero-phase rotation.
    out_spectrum[0].im = 0.0f;
    out_spectrum[half_n].im = 0.0f;
    inverse_plan->run(out_spectrum.data(), frame.data(), scratch.data());
    {
        float* const ring = ch.out_ring.data();
        for (std::uint64_t j = 0; j < n; ++j) {
            ring[(f + j) & ring_mask] += frame[(j + half_n) & (n - 1)] * win[j] * ola_gain;
        }
    }

    std::copy(phases.begin(), phases.end(), ch.prev_phases.begin());
    std::copy(mags.begin(), mags.end(), ch.prev_mags.begin());
    std::swap(bin_owner, ch.prev_owner);
    std::swap(peak_offset, ch.prev_offset);
    std::fill(bin_owner.begin(), bin_owner.end(), -1);
    ch.has_history = true;
}

}  // namespace qb
