#pragma once
// The plug-in record: both pitch engines and the per-sample path around them
// (input routing, engage ramp, mode fade, low cut, latency-aligned dry/shifted
// mix and scope capture). The host glue holds it under the plug-in lock.
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "base/biquad.h"
#include "base/engine_mode.h"
#include "dsp/splice_shifter.h"
#include "formant/correction_limiter.h"
#include "lib/down_tuner_params.h"
#include "lib/engine_configuration.h"
#include "lib/stream_types.h"
#include "scope/scope.h"
#include "vocoder/phase_vocoder.h"

namespace qb {

inline constexpr std::array<float, 7> DROP_SEMITONES = {-2.0f, -3.0f, -4.0f, -5.0f, -6.0f, -7.0f, -12.0f};
inline constexpr float ENGAGE_RAMP_MS = 10.0f;
inline constexpr float MODE_FADE_MS = 5.0f;
inline constexpr std::uint64_t LOW_CUT_UPDATE_PERIOD = 32;
inline constexpr float LOW_CUT_OFF_HZ = 20.0f;
// A 20 Hz high-pass at 48000 Hz: what the low cut holds until its first
// design; it is off until then.
inline constexpr Biquad LOW_CUT_INITIAL_COEFFS = {
    .a1 = -1.9962976f, .a2 = 0.99630445f, .b0 = 0.9981505f, .b1 = -1.996301f, .b2 = 0.9981505f};

class DownTuner {
  public:
    // The record is large (both engines inline), so it lives on the heap.
    static std::unique_ptr<DownTuner> create();
    DownTuner();
    DownTuner(const DownTuner&) = delete;
    DownTuner& operator=(const DownTuner&) = delete;

    // Prepares both engines for the layout's channel count and the stream's
    // sample rate, applies the current mode and reports its latency in ctx:
    // an EngineConfiguration built and installed in one go.
    bool initialize(const AudioLayout& layout, const StreamConfig& config, SetupContext& ctx);
    // The part of initialize that runs under the plug-in lock: exchanges the
    // engines for the prepared ones (`next` then holds the old ones), takes
    // the stream's figures and reports the latency in ctx. Allocates and
    // frees nothing. Should the mode or the formant switch have moved since
    // `next` was built, the engines follow them here, as initialize would.
    void install_configuration(EngineConfiguration& next, SetupContext& ctx);
    // One sub-block in place: on entry the channels hold the input, on return
    // the output. The caller guarantees channels.size() == configured_channels().
    ProcessStatus process(std::span<float* const> channels, std::uint32_t frames, BlockContext& ctx);
    std::uint32_t mode_latency() const;
    // The plug-in's own reset: engines cleared, ramps settled.
    void reset();
    // The reset's steps beyond the engines, for engines installed fresh and
    // already cleared: the engage gain jumps to the switch, no mode fade, the
    // low cut's states cleared.
    void settle();

    std::uint32_t configured_channels() const { return configured_channels_; }

    SpliceShifter shifter;
    PhaseVocoder vocoder;
    std::shared_ptr<DownTunerParams> params;
    std::shared_ptr<Scope> scope;
    std::uint64_t scope_decimation = 4;
    std::uint64_t scope_counter = 0;
    std::array<BiquadState, 2> low_cut_state{};  // channel 0, channel 1
    // While the formant correction is heard, the uncorrected signal runs
    // through the same low cut and mix, and the output is bounded against
    // what that gives.
    std::array<BiquadState, 2> uncorrected_low_cut_state{};
    OutputBound output_bound;
    std::uint64_t low_cut_countdown = 0;
    Biquad low_cut = LOW_CUT_INITIAL_COEFFS;  // the high-pass on the shifted signal
    float low_cut_hz = 20.0f;
    float sample_rate = 44100.0f;
    float engage_gain = 1.0f;
    float mode_fade = 1.0f;
    float scope_acc_in = 0.0f;
    float scope_acc_out = 0.0f;
    EngineMode current_mode = EngineMode::Classic;

  private:
    // The steps of one sample of process, in the order they run.
    void check_low_cut(float cut);
    static std::array<float, 2> route(float x0, float x1, InputRouting routing);
    void step_engage(float target, float step);
    void step_mode_fade(EngineMode target_mode, float step, BlockContext& ctx);
    // Channel c's shifted and dry sample for the routed input x.
    WetDry shift(std::size_t c, float x, bool hq);
    // Channel c's output for the routed input x at mix k.
    float mix_channel(std::size_t c, float x, float k, bool hq);
    // Every channel's output while the formant correction is heard, bounded
    // against the output without it.
    void mix_bounded(const std::array<float, 2>& in, std::array<float, 2>& out, std::size_t n, float k, bool hq);
    // The low cut on a shifted sample, then its mix with the dry one.
    float mix_wet(BiquadState& low_cut_z, float wet, float dry, float k) const;
    // Whether this sample's shifted signal carries the formant correction.
    bool correction_heard(bool hq) const;
    void capture_scope(const std::array<float, 2>& in, const std::array<float, 2>& out, std::size_t n);

    void design_low_cut(float cut);
    // Sets both engines' formant correction target for the mode.
    void aim_formant(EngineMode mode);
    std::uint32_t configured_channels_ = 2;
    float bound_release_ = 1.0f;  // per-sample fall of the output bound's levels
    bool bounding_ = false;       // whether the last sample was bounded
    bool initialized_ = false;
};

// Switches the engines to a mode: stores it as the current mode, re-times the
// splice shifter and, for HQ, clears the vocoder.
void apply_mode(DownTuner& tuner, EngineMode mode);

}  // namespace qb
