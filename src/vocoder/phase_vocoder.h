#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/engine_mode.h"
#include "detector/transient_detector.h"
#include "platform/fft/fft.h"
#include "vocoder/even_dft.h"

namespace qb {

// One audio channel of the phase vocoder: its rings and what the next frame
// needs to know of the previous one.
struct VocoderChannel {
    std::vector<float> in_ring;            // 2N input samples, by counter & ring_mask
    std::vector<float> out_ring;           // 2N overlap-add sums, cleared as read
    std::vector<float> plain_diff_ring;    // 2N: the same for what the formant correction took away
    std::vector<float> prev_mags;          // N/2 + 1
    std::vector<float> prev_phases;        // N/2 + 1
    std::vector<float> prev_offset;        // peak phase offsets, by peak bin
    std::vector<std::int32_t> prev_owner;  // peak bin owning each bin, -1 for none
    bool has_history = false;
};

// Pitch engine for HQ: a phase vocoder with peak locking.
//
// Every hop (N/4 samples) each channel's last N samples are analysed with a
// zero-phase Hann window; the spectrum is cut into regions around its peaks
// and each region moves as a whole to the peak's lowered frequency, carrying
// its bins' phases relative to the peak (peak locking keeps partials from
// smearing). A peak's phase offset is carried from the peak that owned its bin
// in the previous frame; at a pick attack the region restarts from its
// analysis phases so the attack keeps its shape. Frames overlap-add into an
// output ring, so the wet output, like the dry one, is exactly N samples late.
//
// configure() is the only operation that allocates; the per-sample calls run
// on the audio thread without allocation or locks.
struct PhaseVocoder {
    std::optional<std::uint64_t> onset_pos;
    std::vector<float> window;
    std::vector<VocoderChannel> channels;
    std::vector<float> frame;
    std::vector<Complex> spectrum;
    std::vector<Complex> out_spectrum;
    std::vector<Complex> plain_diff_spectrum;  // the frame's output without the correction, less out_spectrum
    std::vector<float> mags;
    std::vector<float> phases;
    std::vector<std::uint64_t> peaks;  // capacity N/2 + 1, never grown by a frame
    std::vector<std::int32_t> bin_owner;
    std::vector<float> peak_offset;
    std::vector<float> log_env;
    std::vector<float> cepstrum;
    std::vector<Complex> log_spectrum;
    std::vector<Complex> scratch;
    TransientDetector detector;
    std::shared_ptr<RealFftForward> forward_plan;
    std::shared_ptr<RealFftInverse> inverse_plan;
    EvenDft envelope_dft;  // the formant envelope's two transforms, of real, even data
    std::uint64_t fft_size = 0;
    std::uint64_t hop = 0;
    std::uint64_t ring_mask = 0;
    std::uint64_t counter = 0;
    std::uint64_t phase_ref = 0;
    std::uint64_t plain_diff_until = 0;  // the counter up to which plain_diff_ring holds anything
    float sample_rate = 0.0f;
    float ratio = 1.0f;
    float ola_gain = 0.0f;
    float level_sum[2] = {0.0f, 0.0f};
    float formant_amount = 0.0f;
    float formant_target = 0.0f;

    // Configured for one channel at 48 kHz.
    PhaseVocoder();
    // Plans hold per-instance work state and must not be shared, so no copies.
    PhaseVocoder(const PhaseVocoder&) = delete;
    PhaseVocoder& operator=(const PhaseVocoder&) = delete;
    PhaseVocoder(PhaseVocoder&&) = default;
    PhaseVocoder& operator=(PhaseVocoder&&) = default;

    // Sizes every buffer and plans the transforms for the channel count and
    // sample rate, then resets. Should an allocation fail, it throws and the
    // vocoder keeps its previous configuration untouched.
    void configure(std::uint64_t channel_count, float rate);
    // Clears all audio state; formant_amount jumps to formant_target.
    void reset();
    // Stores one input sample of a channel (index below the channel count) and
    // returns that channel's output and its input, both N samples late.
    WetDry push_sample(std::size_t channel, float x);
    // Whether the output of the sample being pushed carries the formant
    // correction. Only then does it differ from the uncorrected output.
    bool carries_correction() const { return counter < plain_diff_until; }
    // The uncorrected output of the channel's sample just pushed, from the
    // corrected one that push_sample gave. Called once for every channel
    // and sample while carries_correction(), before process_sample: it takes
    // the difference out of its ring.
    float take_uncorrected(std::size_t channel, float corrected) {
        float& diff = channels[channel].plain_diff_ring[counter & ring_mask];
        const float plain = corrected + diff;
        diff = 0.0f;
        return plain;
    }
    // Once per sample, after every channel was pushed.
    void process_sample(float pitch_ratio);
    // N: the latency in samples.
    std::uint32_t fft_length() const;

  private:
    // The output values that the frame's regions add up, in the order they
    // add them: output bin, magnitude (with the region's gain), angle, and
    // the bin the value came from. The angles' cosines and sines (and the
    // formant factors) are then worked out for all of them together, several
    // at a time, and the values added in that same order.
    std::vector<std::uint32_t> move_bin;
    std::vector<std::uint32_t> move_src;
    std::vector<float> move_amp;
    std::vector<float> move_angle;
    std::vector<float> move_cos;
    std::vector<float> move_sin;
    std::vector<float> move_factor;
    std::size_t move_count = 0;

    void run_frame(std::uint64_t f);
    // One channel's frame: analysis, peaks, the move of every peak's region,
    // synthesis, and the history the next frame builds on.
    void process_channel(VocoderChannel& ch, std::uint64_t f, bool transient);
    void load_analysis_frame(const VocoderChannel& ch, std::uint64_t f);
    // Fills mags and phases from the spectrum; returns the largest magnitude.
    float take_magnitudes_and_phases();
    void pick_peaks(float peak_max);
    // The last bin of the region of peak i.
    std::uint64_t region_end(std::size_t i) const;
    // Moves the region of peak i, which starts at bin start, to the peak's
    // lowered frequency; returns the region's last bin.
    std::uint64_t move_region(VocoderChannel& ch, std::uint64_t f, std::size_t i, std::uint64_t start, bool transient);
    float peak_phase_offset(const VocoderChannel& ch, std::uint64_t f, std::uint64_t k, bool transient,
                            float omega_true, float omega_out) const;
    // Queues the region start..end, moved by shift bins and turned by phi, at
    // its energy.
    void write_shifted_bins(std::uint64_t start, std::uint64_t end, float shift, float phi);
    // Adds every queued value to out_spectrum; with the formant correction,
    // also what it takes away from each to plain_diff_spectrum.
    void add_moved_bins(bool formant);
    // Inverse transform of a frame's spectrum, overlap-added into a ring.
    void synthesise(Complex* spec, float* ring, std::uint64_t f);
    void keep_history(VocoderChannel& ch);

    // Formant correction hooks: the ramp at each frame, the envelope of a
    // channel's frame and the natural log of one output bin's factor.
    void formant_ramp();
    void formant_envelope();
    // Inline: it runs for every output bin of every frame.
    float formant_exponent_of(std::uint64_t out_bin, std::uint64_t src_bin) const;
};

// FFT length for a sample rate: the smallest power of two not below the whole
// part of 0.17066666 x rate, at least 256.
std::uint64_t vocoder_fft_size(float rate);

// Where an attack at p stands to the frame written from f: whether the frame
// is transient (the attack lies from half a hop before its centre up to its
// end) and whether the phase origin moves to the frame's centre (the attack
// lies within half a hop of it).
struct TransientWindow {
    bool transient;
    bool move_phase_ref;
};
TransientWindow transient_window(std::uint64_t p, std::uint64_t f, std::uint64_t n, std::uint64_t hop);

// Brings a phase into [-pi, pi).
float wrap_phase(float phi);

// The largest change of a bin's natural-log magnitude, either way, that the
// formant correction applies at full strength: ln 2.5.
inline constexpr float FORMANT_LOG_LIMIT = 0.91629076f;

// Natural log of the gain of an output bin at out_hz whose envelope lies
// log_env_diff (natural log) above that of the bin its value came from, at
// correction strength `amount`: none up to 500 Hz, full strength from 1 kHz,
// limited to 2.5 times either way. Exactly 0 where no correction applies.
inline float formant_exponent(float amount, float out_hz, float log_env_diff) {
    // The lowest partials carry the pitch, not the body; correcting them
    // would only thin the bass.
    const float a = amount * std::clamp((out_hz - 500.0f) / 500.0f, 0.0f, 1.0f);
    if (a == 0.0f) return 0.0f;
    return a * std::clamp(log_env_diff, -FORMANT_LOG_LIMIT, FORMANT_LOG_LIMIT);
}

// The gain itself (e^0 is exactly 1).
inline float formant_gain(float amount, float out_hz, float log_env_diff) {
    return std::exp(formant_exponent(amount, out_hz, log_env_diff));
}

inline float PhaseVocoder::formant_exponent_of(std::uint64_t out_bin, std::uint64_t src_bin) const {
    const float out_hz = static_cast<float>(out_bin) * sample_rate / static_cast<float>(fft_size);
    return formant_exponent(formant_amount, out_hz, log_env[out_bin] - log_env[src_bin]);
}

}  // namespace qb
