#include "lib/down_tuner.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/convert.h"
#include "base/pi.h"

namespace qb {

namespace {

float semitones_for_drop(std::int32_t drop) {
    if (drop >= 1 && drop <= 7) return DROP_SEMITONES[static_cast<std::size_t>(drop - 1)];
    return -1.0f;
}

// Full scale is 1; this bound lies 96 dB above it, beyond anything a real
// signal or a hot gain stage sends, yet it keeps the engines' largest sums (a
// window's energy, a vocoder bin, the product of two energies) many decades
// below the float range. An unbounded finite sample near 3e38 overflows a
// filter or a channel sum into infinity, and the NaN that follows stays in the
// recursive filters and the detector until the next reset.
constexpr float INPUT_LIMIT = 65536.0f;

// Non-finite samples carry no level at all, so they become silence.
inline float sanitize(float x) { return std::isfinite(x) ? std::clamp(x, -INPUT_LIMIT, INPUT_LIMIT) : 0.0f; }

}  // namespace

std::unique_ptr<DownTuner> DownTuner::create() { return std::make_unique<DownTuner>(); }

DownTuner::DownTuner() : params(DownTunerParams::create()), scope(Scope::create()) {}

std::uint32_t DownTuner::mode_latency() const {
    if (current_mode == EngineMode::HQ) return vocoder.fft_length();
    return shifter.latency();
}

void apply_mode(DownTuner& tuner, EngineMode mode) {
    tuner.current_mode = mode;
    switch_engines(tuner.shifter, tuner.vocoder, mode);
}

bool DownTuner::initialize(const AudioLayout& layout, const StreamConfig& config, SetupContext& ctx) {
    const std::unique_ptr<EngineConfiguration> next = EngineConfiguration::make(layout, config, *params);
    install_configuration(*next, ctx);
    return true;
}

void DownTuner::install_configuration(EngineConfiguration& next, SetupContext& ctx) {
    // Exchanged, not assigned: the old buffers must not be freed here.
    std::swap(shifter, next.shifter);
    std::swap(vocoder, next.vocoder);
    sample_rate = next.config.sample_rate;
    bound_release_ = peak_release(OUTPUT_BOUND_RELEASE_S, sample_rate);
    low_cut_state = {};
    uncorrected_low_cut_state = {};
    bounding_ = false;
    low_cut_countdown = 0;
    low_cut = LOW_CUT_INITIAL_COEFFS;
    low_cut_hz = LOW_CUT_OFF_HZ;
    scope_decimation = round_half_away_u64(static_cast<double>(sample_rate / SCOPE_RATE_HZ));
    if (scope_decimation == 0) scope_decimation = 1;
    configured_channels_ = next.channels;
    current_mode = next.mode;
    // Automation may have moved the mode or the formant switch while the
    // engines were being built; switching and clearing them here costs time
    // under the lock but allocates nothing.
    const EngineMode mode = engine_mode_of(params->mode.index());
    if (mode != next.mode || formant_gain(mode, params->formant.on()) != next.formant_target) {
        apply_mode(*this, mode);
        aim_formant(mode);
        shifter.reset();
        vocoder.reset();
    }
    ctx.latency = mode_latency();
    initialized_ = true;
}

void DownTuner::aim_formant(EngineMode mode) {
    qb::aim_formant(shifter, vocoder, formant_gain(mode, params->formant.on()));
}

void DownTuner::reset() {
    aim_formant(engine_mode_of(params->mode.index()));
    shifter.reset();
    vocoder.reset();
    settle();
}

void DownTuner::settle() {
    engage_gain = params->engaged.on() ? 1.0f : 0.0f;
    mode_fade = 1.0f;
    low_cut_state = {};
    uncorrected_low_cut_state = {};
    low_cut_countdown = 0;
    bounding_ = false;
}

void DownTuner::design_low_cut(float cut) {
    low_cut = butterworth_highpass(std::fmax(cut, LOW_CUT_OFF_HZ) * TWO_PI_F / sample_rate);
}

ProcessStatus DownTuner::process(std::span<float* const> channels, std::uint32_t frames, BlockContext& ctx) {
    DownTunerParams& p = *params;
    const float semitones = semitones_for_drop(p.drop.index());
    const std::int32_t routing_value = p.input.index();
    const InputRouting routing =
        routing_value >= 1 && routing_value <= 3 ? static_cast<InputRouting>(routing_value) : InputRouting::Stereo;
    const EngineMode target_mode = engine_mode_of(p.mode.index());
    aim_formant(target_mode);
    const float engage_target = p.engaged.on() ? 1.0f : 0.0f;
    if (frames == 0) return ProcessStatus::Normal;

    const float engage_step = 1000.0f / (sample_rate * ENGAGE_RAMP_MS);
    const float fade_step = 1000.0f / (sample_rate * MODE_FADE_MS);
    // The engines hold one channel state per configured channel.
    if (!initialized_ || channels.size() != configured_channels_) return ProcessStatus::Error;
    const std::size_t n = channels.size();
    float* const ch0 = channels[0];
    float* const ch1 = n > 1 ? channels[1] : nullptr;

    // The ratio follows fine alone within a call; it is worked out again only
    // when fine moves (a NaN never equals itself, and gives a ratio of 1).
    float ratio = 1.0f;
    float ratio_fine = std::numeric_limits<float>::quiet_NaN();
    for (std::uint32_t i = 0; i < frames; ++i) {
        const float mix = p.mix.next_smoothed();
        const float fine = p.fine.next_smoothed();
        if (!(fine == ratio_fine)) {
            ratio = std::fmin(std::exp2((fine / 100.0f + semitones) / 12.0f), 1.0f);
            ratio_fine = fine;
        }
        const float cut = p.low_cut.next_smoothed();
        check_low_cut(cut);

        // Both channels are read before either is written.
        const float x0 = sanitize(ch0[i]);
        const std::array<float, 2> in =
            ch1 != nullptr ? route(x0, sanitize(ch1[i]), routing) : std::array<float, 2>{x0, x0};
        step_engage(engage_target, engage_step);
        step_mode_fade(target_mode, fade_step, ctx);

        const bool hq = current_mode == EngineMode::HQ;
        const float k = mix * engage_gain;
        std::array<float, 2> out = {0.0f, 0.0f};
        if (correction_heard(hq)) {
            mix_bounded(in, out, n, k, hq);
        } else {
            for (std::size_t c = 0; c < n; ++c) out[c] = mix_channel(c, in[c], k, hq);
            bounding_ = false;
        }
        ch0[i] = out[0];
        if (ch1 != nullptr) ch1[i] = out[1];

        shifter.control_step(ratio);
        if (hq) vocoder.process_sample(ratio);

        capture_scope(in, out, n);
    }
    return ProcessStatus::Normal;
}

inline void DownTuner::check_low_cut(float cut) {
    if (low_cut_countdown > 0) {
        --low_cut_countdown;
        return;
    }
    low_cut_countdown = LOW_CUT_UPDATE_PERIOD;
    if (cut == low_cut_hz) return;  // a NaN counts as a change
    // Turning on from off starts from clean states; a glide between two
    // cutoffs keeps them so the sweep does not click.
    if (!(low_cut_hz > LOW_CUT_OFF_HZ)) {
        low_cut_state = {};
        uncorrected_low_cut_state = {};
    }
    low_cut_hz = cut;
    design_low_cut(cut);
}

inline std::array<float, 2> DownTuner::route(float x0, float x1, InputRouting routing) {
    switch (routing) {
        case InputRouting::Left: return {x0, x0};
        case InputRouting::Right: return {x1, x1};
        case InputRouting::LPlusR: {
            const float sum = (x0 + x1) * 0.5f;
            return {sum, sum};
        }
        case InputRouting::Stereo: break;
    }
    return {x0, x1};
}

inline void DownTuner::step_engage(float target, float step) {
    if (target > engage_gain) {
        engage_gain = std::min(engage_gain + step, target);
    } else if (target < engage_gain) {
        engage_gain = std::max(engage_gain - step, target);
    }
}

inline void DownTuner::step_mode_fade(EngineMode target_mode, float step, BlockContext& ctx) {
    if (target_mode == current_mode) {
        mode_fade = std::min(mode_fade + step, 1.0f);
        return;
    }
    // The engines switch in silence; the fade rises again from the next sample.
    mode_fade = std::max(mode_fade - step, 0.0f);
    if (mode_fade != 0.0f) return;
    apply_mode(*this, target_mode);
    if (ctx.wrapper != nullptr) ctx.wrapper->report_latency(mode_latency());
}

inline bool DownTuner::correction_heard(bool hq) const {
    return hq ? vocoder.carries_correction() : shifter.formant_active;
}

inline WetDry DownTuner::shift(std::size_t c, float x, bool hq) {
    // The splice shifter runs in every mode, so its history is ready when a
    // switch leaves HQ; in HQ its output is not heard.
    const WetDry wd = shifter.process_channel(c, x);
    return hq ? vocoder.push_sample(c, x) : wd;
}

inline float DownTuner::mix_channel(std::size_t c, float x, float k, bool hq) {
    const WetDry wd = shift(c, x, hq);
    return mix_wet(low_cut_state[c], wd.wet, wd.dry, k);
}

inline void DownTuner::mix_bounded(const std::array<float, 2>& in, std::array<float, 2>& out, std::size_t n, float k,
                                   bool hq) {
    if (!bounding_) {
        // Until now the corrected and the uncorrected signal were the same,
        // so the uncorrected one's low cut goes on from the corrected one's
        // states, and both outputs' levels start equal.
        uncorrected_low_cut_state = low_cut_state;
        output_bound.restart();
        bounding_ = true;
    }
    std::array<float, 2> uncorrected = {0.0f, 0.0f};
    for (std::size_t c = 0; c < n; ++c) {
        const WetDry wd = shift(c, in[c], hq);
        const float plain = hq ? vocoder.take_uncorrected(c, wd.wet) : shifter.uncorrected(c);
        uncorrected[c] = mix_wet(uncorrected_low_cut_state[c], plain, wd.dry, k);
        out[c] = mix_wet(low_cut_state[c], wd.wet, wd.dry, k);
    }
    output_bound.hold(out, uncorrected, bound_release_);
}

inline float DownTuner::mix_wet(BiquadState& low_cut_z, float wet, float dry, float k) const {
    if (low_cut_hz > LOW_CUT_OFF_HZ) wet = low_cut.step(low_cut_z, wet);
    return (wet * k + dry * (1.0f - k)) * mode_fade;
}

inline void DownTuner::capture_scope(const std::array<float, 2>& in, const std::array<float, 2>& out, std::size_t n) {
    const float count = static_cast<float>(n);
    const float sum_in = n > 1 ? in[0] + in[1] : in[0];
    const float sum_out = n > 1 ? out[0] + out[1] : out[0];
    // Halving is exact, so stereo multiplies instead of dividing.
    scope_acc_in += n == 2 ? sum_in * 0.5f : sum_in / count;
    scope_acc_out += n == 2 ? sum_out * 0.5f : sum_out / count;
    scope_counter += 1;
    if (scope_counter >= scope_decimation) {
        const float c = static_cast<float>(scope_counter);
        scope->push(scope_acc_in / c, scope_acc_out / c);
        scope_acc_in = 0.0f;
        scope_acc_out = 0.0f;
        scope_counter = 0;
    }
}

}  // namespace qb
