#pragma once
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/biquad.h"
#include "base/engine_mode.h"
#include "detector/transient_detector.h"
#include "dsp/channel_formant_state.h"
#include "dsp/interpolation.h"
#include "dsp/mode_timings.h"
#include "dsp/splice_search.h"
#include "dsp/window_energy_cache.h"
#include "formant/formant_analyzer.h"

namespace qb {

// Sample rate of the decimated ring that the coarse splice search scans.
inline constexpr float DECIMATED_RATE = 12000.0f;

// Time-domain pitch shifter of Studio, Live and Classic.
//
// Every channel is written into a ring and played back by a fractional read
// head whose delay grows by (1 - ratio) samples per sample, which lowers the
// pitch. Once the delay has grown, the head moves back to a shorter delay at a
// point where the signal lines up with what it was about to play, and the old
// position (head B) crossfades into the new one (head A). Pick attacks
// reported by the detector steer head A so they are neither smeared by a
// crossfade nor doubled by a splice.
//
// Per sample: process_channel for every channel, then control_step once. The
// taps that a control step prepares serve the next sample. Everything is
// sized by configure; reset, apply_mode and the per-sample path never
// allocate.
struct SpliceShifter {
    // Timing fields (apply_mode; configure writes the Studio set).
    bool latency_compensated = true;
    double target_delay = 0.0;
    double min_delay = 0.0;
    double max_delay = 0.0;
    double min_jump = 0.0;
    std::uint64_t splice_check_period = 0;
    std::uint64_t ncc_length = 0;
    double pre_roll = 0.0;
    double jump_tolerance = 0.0;
    double onset_hold = 0.0;
    double search_margin = 0.0;
    double search_span = 0.0;
    float corr_threshold = 0.0f;
    std::uint32_t threshold_exponent = 0;
    float min_crossfade = 0.0f;
    float max_crossfade = 0.0f;
    float onset_crossfade = 0.0f;
    float onset_min_corr = 0.0f;
    bool windowed_ncc = true;
    bool sinc_interp = true;
    bool onset_splicing = true;

    // State, buffers and coefficients.
    std::optional<std::uint64_t> last_onset;
    std::vector<std::vector<float>> input_rings;
    std::vector<std::vector<float>> residual_rings;
    std::vector<float> mono_ring;
    std::vector<float> decimated_ring;
    InterpolationTable interp_table;
    FormantAnalyzer formant_analyzer;
    std::vector<ChannelFormantState> channel_formant;
    std::vector<ReflectionCoeffs> coeff_history;
    std::vector<float> search_window;
    std::vector<float> search_reference;
    std::vector<float> search_region;
    std::vector<float> fine_scores;
    TransientDetector detector;
    float pending_age = 0.0f;
    OnsetKind pending_kind = OnsetKind::NoOnset;
    std::uint64_t ring_mask = 0;
    std::uint64_t write_pos = 0;
    std::uint64_t decimated_mask = 0;
    std::uint64_t decimation = 1;
    std::array<BiquadState, 2> aa_state{};  // section 1, then section 2
    double delay_a = 0.0;
    double delay_b = 0.0;
    InterpTaps taps_a;
    InterpTaps taps_b;
    std::uint64_t splice_countdown = 1;
    std::uint64_t hold_countdown = 0;
    double drift_ramp = 1.0;
    std::uint64_t formant_start_countdown = 0;
    std::uint64_t formant_latency = 0;
    float sample_rate = 48000.0f;
    float ratio = 1.0f;
    Biquad aa_coeffs;
    float xfade_pos = 0.0f;
    float xfade_len = 1.0f;
    float splice_corr = 1.0f;
    float gain_a = 1.0f;
    float gain_b = 0.0f;
    std::array<float, 2> level_sum{};  // sum over the channels of |x| and of x
    Biquad xover_lp;
    Biquad xover_hp;
    float formant_mix = 0.0f;
    float formant_target = 0.0f;
    bool crossfading = false;
    bool primed = false;
    bool formant_active = false;

    // The 48 kHz defaults: Studio timings, filters for 48 kHz, no buffers.
    SpliceShifter();

    // Buffers hold audio history by value; a copy would be an accident.
    SpliceShifter(const SpliceShifter&) = delete;
    SpliceShifter& operator=(const SpliceShifter&) = delete;
    SpliceShifter(SpliceShifter&&) = default;
    SpliceShifter& operator=(SpliceShifter&&) = default;

    // Sizes every buffer for the channel count and rate, sets the filters,
    // the detector and the analyser, writes the Studio timings and resets.
    void configure(std::uint64_t channels, float sample_rate);

    // Clears the audio history and the splice state; sizes, coefficients,
    // timings, formant_target, primed and ratio stay.
    void reset();

    // Writes the timing fields of `mode` (HQ takes Studio's) and restarts the
    // heads at min_delay. The rings and the detector keep their history.
    void apply_mode(EngineMode mode);

    // Stores one input sample of channel c (below the configured count) and
    // returns the shifted sample and the input delayed by the latency. In HQ
    // the shifted sample is 0: nobody hears it.
    // Inline: it runs for every channel and sample.
    WetDry process_channel(std::size_t channel, float x) {
        std::vector<float>& ring = input_rings[channel];
        ring[write_pos & ring_mask] = x;
        level_sum[0] += std::fabs(x);
        level_sum[1] += x;
        const float dry = ring[(write_pos - dry_delay) & ring_mask];
        if (heads_idle) return {0.0f, dry};
        const float wet = formant_active ? formant_channel(channel) : read_heads(ring);
        return {wet, dry};
    }

    // While formant_active: the plain shifted sample of a channel whose
    // process_channel call of this sample has run, the one it returns
    // without the correction. The plug-in bounds its output against what
    // this would give.
    float uncorrected(std::size_t channel) const { return formant_plain[channel]; }

    // Once per sample, after process_channel for every channel.
    void control_step(float ratio);

    // The delay of the dry path and the latency reported for this mode:
    // target_delay when latency_compensated, else min_delay + pre_roll,
    // rounded half away from zero.
    std::uint32_t latency() const;

    // Taps for a read point `delay` samples behind write_pos.
    InterpTaps interpolation_taps(double delay) const;
    void set_taps(InterpTaps& taps, double delay) const {
        set_interpolation_taps(taps, interp_table, sinc_interp, write_pos, delay);
    }

    // Head A, blended with head B while a crossfade runs.
    float read_heads(const std::vector<float>& ring) const {
        const float a = read_taps(taps_a, ring.data(), ring_mask);
        if (!crossfading) return a;
        const float b = read_taps(taps_b, ring.data(), ring_mask);
        return a * gain_a + b * gain_b;
    }

    // Splice search over new delays lo..hi of head A, which now sits at cur.
    // With only_interior, a result at the edge of the coarse stage comes back
    // with its status alone (delay 0, correlation 0).
    SpliceSearchResult find_splice_point(double cur, double lo, double hi, bool only_interior = false);

    // Plain normalised correlation of the n-sample mono windows at delays da
    // and db, clamped to 0..1.
    float normalized_xcorr(std::uint64_t n, double da, double db) const;

    // Moves head A to new_delay and head B to the old one, and starts a
    // crossfade of at least CROSSFADE_FLOOR samples.
    void start_crossfade(double new_delay, float corr, float length);

  private:
    // Search-window set-up kept between searches: the weights are only
    // recomputed when the window length or shape changes.
    std::uint64_t search_window_length = 0;
    bool search_window_shaped = false;
    // Window energies of the coarse (decimated) and the fine (full-rate)
    // stage, by window start.
    WindowEnergyCache coarse_energy;
    WindowEnergyCache fine_energy;
    // Scratch: the reference window's samples as they stand in the ring.
    std::vector<float> search_raw_reference;
    // latency(), worked out when the timings are written: process_channel
    // reads it for every channel and sample.
    std::uint32_t dry_delay = 0;
    // The cap on the heads' delays, from the ring's size and the mode's
    // correlation length.
    double drift_cap = 0.0;
    // 1 / channels where that is exact (a power-of-two count), else 0.
    float channel_scale = 0.0f;
    // write_pos / decimation and write_pos % decimation, kept as write_pos
    // moves so that no sample pays for a division.
    std::uint64_t decimated_pos = 0;
    std::uint64_t decimation_phase = 0;
    // In HQ the phase vocoder plays and the heads are not heard. The shifter
    // then only keeps what a switch back finds: the rings, the detector and
    // the formant analysis, whitening and history. Where the heads stand does
    // not matter, since the switch restarts them, so they neither move, nor
    // read, nor search for splices.
    bool heads_idle = false;

    enum class NextStep { Progress, Taps };

    void write_timings(const ModeTimings& t);
    void restart_heads();
    std::uint64_t ring_size() const { return ring_mask + 1; }
    std::uint64_t prepare_search_window(std::uint64_t& off);
    // Energies of `count` windows of `len` samples that start at
    // region[0 ...] and at ring positions first, first + 1, ... (weights
    // every `stride`-th entry of search_window): remembered where known,
    // summed and kept where not.
    void window_energies(WindowEnergyCache& cache, std::uint64_t first, std::uint64_t oldest, const float* region,
                         std::uint64_t len, std::uint64_t stride, std::uint64_t count, float* energy);

    void periodic_splice_check();
    void crossfade_progress(double drift, double cap);
    NextStep register_attack(OnsetKind kind, float look_back);
    NextStep advance_pending();
    NextStep shorten_or_place();
    void shorten_crossfade();
    NextStep place_compensated();
    void place_uncompensated();
    double compensated_target() const;
    float onset_length() const;
    void onset_splice(double target, float length);

    // Formant correction (formant_correction.cpp). Every channel runs the
    // same coefficients at the same sample, so the channels are filtered
    // together, one lane each: the first formant_channel call of a sample
    // prepares the wet sample of every channel, and the control step whitens
    // every channel's input before storing the history.
    std::vector<float> formant_wet;         // per channel, for the sample prepared
    std::vector<float> formant_plain;       // the same without the correction
    std::uint64_t formant_prepared_at = 0;  // write_pos of that sample; 0: none
    float limiter_release = 1.0f;           // per-sample fall of the limiter's levels
    void formant_whiten_and_store();
    void formant_control();
    float formant_channel(std::size_t channel);
    void formant_prepare();
    // read_heads on four rings at once, one per lane.
    Lanes4 read_heads_lanes(const LaneRings& rings) const;
};

}  // namespace qb
