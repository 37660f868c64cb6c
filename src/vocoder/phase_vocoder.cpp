/*
 * A pitch-shifting phase vocoder. Each channel writes its input into a ring of 2n samples with
 * push_sample. Once every channel has pushed its sample, process_sample advances a shared counter,
 * and every hop samples run_frame processes each channel in turn. That step windows, transforms,
 * finds peaks, moves each peak's region of bins by the pitch ratio with phase kept, and
 * overlap-adds the result into the output ring, which push_sample later reads back. Work buffers
 * are shared by all channels. Per-channel history is handed over by swapping buffers, so every
 * buffer keeps the sizes configure gave it.
 */
#include "vocoder/phase_vocoder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include "base/convert.h"
#include "base/pi.h"
#include "vocoder/bin_math.h"
#include "vocoder/peak_scan.h"

namespace qb {

// Brings phi into -pi ... pi by subtracting whole turns; for example, 4 rad becomes 4 - 2pi, about
// -2.28.
float wrap_phase(float phi) { return phi - std::floor((phi + PI_F) / TWO_PI_F) * TWO_PI_F; }

std::uint64_t vocoder_fft_size(float rate) {
    // At 48 kHz, 0.17066666 * 48000 = 8191.9997, whose whole part is 8191; bit_ceil raises that to
    // 8192. No rate gives fewer than 256 points.
    const std::uint64_t t = whole_part_u64(static_cast<double>(0.17066666f * rate));
    // Above 2^62 no buffer could be made anyway; the cap keeps bit_ceil defined.
    constexpr std::uint64_t kCap = std::uint64_t{1} << 62;
    return std::max<std::uint64_t>(256, std::bit_ceil(std::min(t, kCap)));
}

// The frame ending at f spans f - n ... f and has its centre at j. An onset p counts as a
// transient when it falls after j - hop/2 and before f. It moves the phase reference when it falls
// within j +- hop/2. The sums stay unsigned by adding half to p instead of subtracting it from j.
TransientWindow transient_window(std::uint64_t p, std::uint64_t f, std::uint64_t n, std::uint64_t hop) {
    const std::uint64_t j = f - n / 2;
    const std::uint64_t half = hop / 2;
    const bool after_start = p + half > j;
    return {p < f && after_start, after_start && p <= j + half};
}

// One channel at 48 kHz, so that every buffer exists before the first real configure.
PhaseVocoder::PhaseVocoder() { configure(1, 48000.0f); }

void PhaseVocoder::configure(std::uint64_t channel_count, float rate) {
    const std::uint64_t n = vocoder_fft_size(rate);
    const std::uint64_t bins = n / 2 + 1;

    // Everything is built aside first, so a failed allocation leaves the
    // running configuration whole.
    std::vector<float> new_window(n);
    const float fn = static_cast<float>(n);
    for (std::uint64_t i = 0; i < n; ++i) {
        // Periodic Hann window, used for both analysis and synthesis.
        new_window[i] = 0.5f - 0.5f * std::cos(static_cast<float>(i) * TWO_PI_F / fn);
    }

    FftPlanner planner;
    auto fwd = planner.plan_forward(n);
    auto inv = planner.plan_inverse(n);
    EvenDft new_envelope_dft;
    // The log spectrum of n bins is even with length n, so the even transform is planned at half
    // that length and covers values 0 ... n/2.
    new_envelope_dft.configure(n / 2, planner);

    VocoderChannel tmpl;
    // Rings of 2n samples hold a full input frame plus the output still being overlap-added.
    // Because n is a power of two, 2n - 1 serves as the index mask.
    tmpl.in_ring.assign(2 * n, 0.0f);
    tmpl.out_ring.assign(2 * n, 0.0f);
    tmpl.plain_diff_ring.assign(2 * n, 0.0f);
    tmpl.prev_mags.assign(bins, 0.0f);
    tmpl.prev_phases.assign(bins, 0.0f);
    tmpl.prev_offset.assign(bins, 0.0f);
    // -1 marks a bin that no peak owned in the previous frame.
    tmpl.prev_owner.assign(bins, -1);
    std::vector<VocoderChannel> new_channels(channel_count, tmpl);

    std::vector<std::uint64_t> new_peaks;
    new_peaks.reserve(bins);
    std::vector<float> new_frame(n, 0.0f);
    std::vector<Complex> new_spectrum(bins, Complex{0.0f, 0.0f});
    std::vector<Complex> new_out_spectrum(bins, Complex{0.0f, 0.0f});
    std::vector<Complex> new_plain_diff_spectrum(bins, Complex{0.0f, 0.0f});
    std::vector<float> new_mags(bins, 0.0f);
    std::vector<float> new_phases(bins, 0.0f);
    std::vector<std::int32_t> new_owner(bins, -1);
    std::vector<float> new_offset(bins, 0.0f);
    std::vector<float> new_log_env(bins, 0.0f);
    // At most one queued value per bin: a region of w bins writes at most w
    // output bins, and the regions cover every bin once.
    std::vector<std::uint32_t> new_move_bin(bins), new_move_src(bins);
    std::vector<float> new_move_amp(bins), new_move_angle(bins), new_move_cos(bins), new_move_sin(bins),
        new_move_factor(bins);
    std::vector<float> new_cepstrum(n, 0.0f);
    std::vector<Complex> new_log_spectrum(bins, Complex{0.0f, 0.0f});
    // One scratch buffer serves the forward, inverse and envelope transforms in turn, so it takes
    // the largest of their needs.
    std::vector<Complex> new_scratch(std::max({fwd->scratch_len(), inv->scratch_len(), new_envelope_dft.scratch_len()}),
                                     Complex{0.0f, 0.0f});

    // Nothing below allocates or throws.
    sample_rate = rate;
    fft_size = n;
    hop = n / 4;
    ring_mask = 2 * n - 1;
    window = std::move(new_window);
    // With the hop at n/4, four squared Hann windows overlap at every sample and sum to 4 * 0.375
    // = 1.5; the factor n is divided out as well.
    ola_gain = 1.0f / (fn * 0.375f * 4.0f);
    forward_plan = std::move(fwd);
    inverse_plan = std::move(inv);
    envelope_dft = std::move(new_envelope_dft);
    channels = std::move(new_channels);
    detector.configure(rate);
    frame = std::move(new_frame);
    spectrum = std::move(new_spectrum);
    out_spectrum = std::move(new_out_spectrum);
    plain_diff_spectrum = std::move(new_plain_diff_spectrum);
    mags = std::move(new_mags);
    phases = std::move(new_phases);
    peaks = std::move(new_peaks);
    bin_owner = std::move(new_owner);
    peak_offset = std::move(new_offset);
    move_bin = std::move(new_move_bin);
    move_src = std::move(new_move_src);
    move_amp = std::move(new_move_amp);
    move_angle = std::move(new_move_angle);
    move_cos = std::move(new_move_cos);
    move_sin = std::move(new_move_sin);
    move_factor = std::move(new_move_factor);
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
        std::fill(ch.plain_diff_ring.begin(), ch.plain_diff_ring.end(), 0.0f);
        std::fill(ch.prev_mags.begin(), ch.prev_mags.end(), 0.0f);
        std::fill(ch.prev_phases.begin(), ch.prev_phases.end(), 0.0f);
        std::fill(ch.prev_offset.begin(), ch.prev_offset.end(), 0.0f);
        std::fill(ch.prev_owner.begin(), ch.prev_owner.end(), -1);
        ch.has_history = false;
    }
    // The counter starts at 2n, so counter - fft_size in push_sample and f - fft_size in the frame
    // code never wrap below zero.
    counter = ring_mask + 1;
    phase_ref = ring_mask + 1;
    plain_diff_until = 0;
    detector.reset();
    level_sum[0] = 0.0f;
    level_sum[1] = 0.0f;
    onset_pos.reset();
    // After a reset the strength jumps straight to its target, with no ramp.
    formant_amount = formant_target;
}

// Call once per channel before process_sample, which is what advances the counter that every
// channel shares.
WetDry PhaseVocoder::push_sample(std::size_t channel, float x) {
    VocoderChannel& ch = channels[channel];
    const std::uint64_t i = counter & ring_mask;
    ch.in_ring[i] = x;
    // The output slot is read and then cleared, so later frames can overlap-add into it afresh
    // when the ring comes round.
    const float wet = ch.out_ring[i];
    ch.out_ring[i] = 0.0f;
    // The dry signal is the input delayed by fft_size samples, the same delay the wet path has.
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
    // Levels are averaged over the channels; the max with 1 keeps an empty channel list from
    // dividing by zero.
    const float n = static_cast<float>(std::max<std::size_t>(1, channels.size()));
    const float level = level_sum[0] / n;
    const float signal = level_sum[1] / n;
    level_sum[0] = 0.0f;
    level_sum[1] = 0.0f;

    const Onset onset = detector.step(level, signal);
    if (onset.kind == OnsetKind::HighBand) {
        // The onset is dated look_back samples before the current sample.
        onset_pos = counter - whole_part_u64(static_cast<double>(onset.look_back));
    }
    ++counter;
    // hop is a power of two.
    if ((counter & (hop - 1)) == 0) run_frame(counter);
}

void PhaseVocoder::run_frame(std::uint64_t f) {
    // The ramp steps once per frame, not once per channel, so every channel of a frame sees the
    // same strength.
    formant_ramp();

    bool transient = false;
    if (onset_pos) {
        const TransientWindow tw = transient_window(*onset_pos, f, fft_size, hop);
        transient = tw.transient;
        // The phase origin for new partials moves to the centre of this frame.
        if (tw.move_phase_ref) phase_ref = f - fft_size / 2;
    }
    for (VocoderChannel& ch : channels) process_channel(ch, f, transient);
}

namespace {

// Runs of a ring of power-of-two length: calls fn(ring_index, run_offset, len)
// for the contiguous pieces of count positions from pos.
template <class Fn>
inline void for_ring_runs(std::uint64_t pos, std::uint64_t count, std::uint64_t mask, Fn&& fn) {
    std::uint64_t done = 0;
    while (done < count) {
        const std::uint64_t at = (pos + done) & mask;
        // For example, with a ring of 16 (mask 15), pos 14 and count 5: the first run is at index
        // 14 with length 2, the second at index 0 with length 3 and offset 2.
        const std::uint64_t len = std::min(count - done, mask + 1 - at);
        fn(at, done, len);
        done += len;
    }
}

}  // namespace

void PhaseVocoder::process_channel(VocoderChannel& ch, std::uint64_t f, bool transient) {
    load_analysis_frame(ch, f);
    forward_plan->run(frame.data(), spectrum.data(), scratch.data());
    const float peak_max = take_magnitudes_and_phases();

    // The moved bins are added into out_spectrum, so it must start at zero each frame.
    std::fill(out_spectrum.begin(), out_spectrum.end(), Complex{0.0f, 0.0f});
    pick_peaks(peak_max);
    bool corrected = false;
    if (!peaks.empty()) {
        corrected = formant_amount > 0.0f;
        if (corrected) {
            formant_envelope();
            std::fill(plain_diff_spectrum.begin(), plain_diff_spectrum.end(), Complex{0.0f, 0.0f});
        }
        move_count = 0;
        std::uint64_t start = 0;
        // The regions tile the bins: the first starts at 0, each next one starts one past the
        // previous end, and the last ends at n/2.
        for (std::size_t i = 0; i < peaks.size(); ++i) start = move_region(ch, f, i, start, transient) + 1;
        add_moved_bins(corrected);
    }

    synthesise(out_spectrum.data(), ch.out_ring.data(), f);
    // What the uncorrected output differs by goes with the frame, so the
    // plug-in can bound the corrected output against the uncorrected one;
    // a frame without the correction adds nothing to it.
    if (corrected) {
        synthesise(plain_diff_spectrum.data(), ch.plain_diff_ring.data(), f);
        plain_diff_until = f + fft_size;
    }
    keep_history(ch);
}

inline void PhaseVocoder::load_analysis_frame(const VocoderChannel& ch, std::uint64_t f) {
    // Zero-phase: the window's centre lands at index 0 and its first half at
    // the end.
    const std::uint64_t half_n = fft_size / 2;
    const float* const ring = ch.in_ring.data();
    const float* const win = window.data();
    float* const frm = frame.data();
    // base is the oldest sample of the frame. Its later half fills frame[0 .. n/2 - 1], and its
    // earlier half fills the rest.
    const std::uint64_t base = f - fft_size;
    for_ring_runs(base + half_n, half_n, ring_mask, [&](std::uint64_t at, std::uint64_t off, std::uint64_t len) {
        for (std::uint64_t q = 0; q < len; ++q) frm[off + q] = ring[at + q] * win[half_n + off + q];
    });
    for_ring_runs(base, half_n, ring_mask, [&](std::uint64_t at, std::uint64_t off, std::uint64_t len) {
        for (std::uint64_t q = 0; q < len; ++q) frm[half_n + off + q] = ring[at + q] * win[off + q];
    });
}

inline float PhaseVocoder::take_magnitudes_and_phases() {
    const std::uint64_t bins = fft_size / 2 + 1;
    magnitudes_and_phases(spectrum.data(), bins, mags.data(), phases.data());
    return largest_magnitude(mags.data(), bins);
}

inline void PhaseVocoder::pick_peaks(float peak_max) {
    peaks.clear();
    // The negated comparison also stops on a NaN maximum. The threshold 1e-4 is 80 dB below the
    // loudest bin.
    if (!(peak_max > 1e-9f)) return;
    find_peaks(mags.data(), fft_size / 2, peak_max * 1e-4f, peaks);
}

inline std::uint64_t PhaseVocoder::region_end(std::size_t i) const {
    const std::uint64_t k = peaks[i];
    // The last peak's region runs up to the Nyquist bin.
    if (i + 1 == peaks.size()) return fft_size / 2;
    // The lowest bin before the next peak, the highest of equals.
    return last_lowest_bin(mags.data(), k, peaks[i + 1]);
}

inline std::uint64_t PhaseVocoder::move_region(VocoderChannel& ch, std::uint64_t f, std::size_t i, std::uint64_t start,
                                               bool transient) {
    const std::uint64_t k = peaks[i];
    const std::uint64_t end = region_end(i);
    const float bin_width = TWO_PI_F / static_cast<float>(fft_size);
    const float fhop = static_cast<float>(hop);

    // The peak's true frequency from its phase advance since the last frame.
    const float omega = static_cast<float>(k) * bin_width;
    float omega_true = omega;
    if (ch.has_history) {
        // How far the phase advanced beyond what bin k's centre frequency predicts over one hop,
        // brought into -pi ... pi.
        const float delta = wrap_phase(phases[k] - ch.prev_phases[k] - omega * fhop);
        omega_true = omega + delta / fhop;
    }
    const float omega_out = ratio * omega_true;

    const float phi = peak_phase_offset(ch, f, k, transient, omega_true, omega_out);
    peak_offset[k] = phi;
    // Every bin of the region, ends included, records peak k as its owner; the next frame reads
    // this as prev_owner.
    std::fill(bin_owner.begin() + static_cast<std::ptrdiff_t>(start),
              bin_owner.begin() + static_cast<std::ptrdiff_t>(end) + 1, static_cast<std::int32_t>(k));

    // The shift is in bins. For example, with ratio 2 and a peak exactly at bin 100, the shift is
    // 100 bins.
    write_shifted_bins(start, end, (omega_out - omega_true) / bin_width, phi);
    return end;
}

inline float PhaseVocoder::peak_phase_offset(const VocoderChannel& ch, std::uint64_t f, std::uint64_t k, bool transient,
                                             float omega_true, float omega_out) const {
    // At an attack a peak that jumped keeps its analysis phases, so the
    // attack keeps its shape.
    if (transient && mags[k] > 2.0f * ch.prev_mags[k]) return 0.0f;
    const float fhop = static_cast<float>(hop);
    // A continuing partial carries on the offset of the peak that owned bin k last frame, plus the
    // extra phase the shift adds over one hop.
    if (ch.prev_owner[k] != -1 && ch.has_history) {
        return wrap_phase((omega_out - omega_true) * fhop + ch.prev_offset[static_cast<std::size_t>(ch.prev_owner[k])]);
    }
    // A new partial: the phase it would have had, had it been shifted since
    // the phase origin.
    const auto t_since_ref = static_cast<std::int64_t>(f - fft_size / 2 - phase_ref);
    double p = std::fmod(
        static_cast<double>(omega_true) * static_cast<double>(ratio - 1.0f) * static_cast<double>(t_since_ref), TWO_PI);
    // fmod keeps the sign of its argument, so a negative remainder is moved into 0 ... 2pi.
    if (p < 0.0) p += TWO_PI;
    return wrap_phase(static_cast<float>(p));
}

inline void PhaseVocoder::write_shifted_bins(std::uint64_t start, std::uint64_t end, float shift, float phi) {
    const std::uint64_t half_n = fft_size / 2;
    // The output bins are those whose sources fall within the region. They are kept within 1 ...
    // n/2 - 1, so the DC and Nyquist bins are never written.
    std::int64_t lo = saturate_i64(static_cast<double>(std::ceil(static_cast<float>(start) + shift)));
    std::int64_t hi = saturate_i64(static_cast<double>(std::floor(static_cast<float>(end) + shift)));
    lo = std::max<std::int64_t>(lo, 1);
    hi = std::min<std::int64_t>(hi, static_cast<std::int64_t>(half_n) - 1);
    if (lo > hi) return;
    const auto ulo = static_cast<std::uint64_t>(lo);
    const auto uhi = static_cast<std::uint64_t>(hi);
    const float* const mag = mags.data();
    const float* const pha = phases.data();

    // The region keeps its energy, within a factor of two.
    float e_src = 0.0f;
    for (std::uint64_t d = start; d <= end; ++d) e_src += mag[d] * mag[d];
    const std::size_t first = move_count;
    std::size_t e = first;
    float e_dst = 0.0f;
    for (std::uint64_t d = ulo; d <= uhi; ++d, ++e) {
        // Output bin d reads from the bins around d - shift.
        const float x = static_cast<float>(d) - shift;
        const std::uint64_t i0 = clamp_index(std::floor(x), half_n);
        // Interpolation never reads past the region's end bin.
        const std::uint64_t i1 = std::min(i0 + 1, end);
        const float frac = x - static_cast<float>(i0);
        const float m = (1.0f - frac) * mag[i0] + frac * mag[i1];
        // The phase comes from whichever source bin is nearer.
        const std::uint64_t src = frac < 0.5f ? i0 : i1;
        move_bin[e] = static_cast<std::uint32_t>(d);
        move_src[e] = static_cast<std::uint32_t>(src);
        move_amp[e] = m;
        move_angle[e] = pha[src] + phi;
        e_dst += m * m;
    }
    // For example, e_src 4 and e_dst 1 give a gain of 2, while e_src 9 and e_dst 1 give sqrt 9 =
    // 3, which is capped at 2. A region that lands on nothing but zeros gets a gain of 0.
    const float gain = e_dst > 0.0f ? std::fmin(std::sqrt(e_src / e_dst), 2.0f) : 0.0f;
    for (std::size_t q = first; q < e; ++q) move_amp[q] *= gain;
    // Later regions append their entries after this one's.
    move_count = e;
}

inline void PhaseVocoder::add_moved_bins(bool formant) {
    const std::size_t count = move_count;
    cos_sin(move_angle.data(), count, move_cos.data(), move_sin.data());
    if (formant) {
        // The exponents go through exp_each in place, so move_factor ends up holding
        // multiplicative gains.
        for (std::size_t e = 0; e < count; ++e) move_factor[e] = formant_exponent_of(move_bin[e], move_src[e]);
        exp_each(move_factor.data(), count, move_factor.data());
    }
    // Neighbouring regions may write the same bins; their values add in the
    // regions' order.
    Complex* const out = out_spectrum.data();
    Complex* const diff = plain_diff_spectrum.data();
    for (std::size_t e = 0; e < count; ++e) {
        const float amp = move_amp[e];
        float re = amp * move_cos[e];
        float im = amp * move_sin[e];
        if (formant) {
            const float corrected_re = re * move_factor[e];
            const float corrected_im = im * move_factor[e];
            // plain_diff collects the uncorrected value minus the corrected one, bin by bin.
            diff[move_bin[e]].re += re - corrected_re;
            diff[move_bin[e]].im += im - corrected_im;
            re = corrected_re;
            im = corrected_im;
        }
        out[move_bin[e]].re += re;
        out[move_bin[e]].im += im;
    }
}

inline void PhaseVocoder::synthesise(Complex* spec, float* ring, std::uint64_t f) {
    // Inverse transform and overlap-add, turning the zero-phase frame back
    // around.
    const std::uint64_t half_n = fft_size / 2;
    // A real frame's transform has real DC and Nyquist values, so any imaginary part there is
    // dropped before the inverse transform.
    spec[0].im = 0.0f;
    spec[half_n].im = 0.0f;
    float* const frm = frame.data();
    inverse_plan->run(spec, frm, scratch.data());
    const float* const win = window.data();
    const float g = ola_gain;
    // The frame's later half, under the window's first half, lands at f ... f + n/2 - 1; its
    // earlier half lands after that. push_sample reads these slots over the next n samples.
    for_ring_runs(f, half_n, ring_mask, [&](std::uint64_t at, std::uint64_t off, std::uint64_t len) {
        for (std::uint64_t q = 0; q < len; ++q) ring[at + q] += frm[half_n + off + q] * win[off + q] * g;
    });
    for_ring_runs(f + half_n, half_n, ring_mask, [&](std::uint64_t at, std::uint64_t off, std::uint64_t len) {
        for (std::uint64_t q = 0; q < len; ++q) ring[at + q] += frm[off + q] * win[half_n + off + q] * g;
    });
}

inline void PhaseVocoder::keep_history(VocoderChannel& ch) {
    // The frame's buffers become the channel's history by exchange: the next
    // frame rewrites every bin of mags and phases before reading them.
    std::swap(phases, ch.prev_phases);
    std::swap(mags, ch.prev_mags);
    std::swap(bin_owner, ch.prev_owner);
    std::swap(peak_offset, ch.prev_offset);
    // After the swap, bin_owner holds the older history, so it is cleared for the next frame's
    // regions.
    std::fill(bin_owner.begin(), bin_owner.end(), -1);
    ch.has_history = true;
}

}  // namespace qb
