#include "lib/down_tuner.h"

#include <algorithm>
#include <cmath>

#include "base/convert.h"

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
    low_cut_state = {};
    low_cut_countdown = 0;
    set_low_cut_coeffs(LOW_CUT_INITIAL_COEFFS);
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
    low_cut_countdown = 0;
}

void DownTuner::design_low_cut(float cut) {
    set_low_cut_coeffs(butterworth_highpass(std::fmax(cut, LOW_CUT_OFF_HZ) * 6.2831855f / sample_rate));
}

void DownTuner::set_low_cut_coeffs(const BiquadCoeffs& c) {
    low_cut_a1 = c[0];
    low_cut_a2 = c[1];
    low_cut_b0 = c[2];
    low_cut_b1 = c[3];
    low_cut_b2 = c[4];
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

    for (std::uint32_t i = 0; i < frames; ++i) {
        const float mix = p.mix.next_smoothed();
        const float fine = p.fine.next_smoothed();
        const float ratio = std::fmin(std::exp2((fine / 100.0f + semitones) / 12.0f), 1.0f);
        const float cut = p.low_cut.next_smoothed();

        if (low_cut_countdown > 0) {
            --low_cut_countdown;
        } else {
            low_cut_countdown = LOW_CUT_UPDATE_PERIOD;
            if (!(cut == low_cut_hz)) {
                // Turning on from off starts from clean states; a glide between
                // two cutoffs keeps them so the sweep does not click.
                if (!(low_cut_hz > LOW_CUT_OFF_HZ)) low_cut_state = {};
                low_cut_hz = cut;
                design_low_cut(cut);
            }
        }

        float a, b;
        if (ch1 != nullptr) {
            const float x0 = sanitize(ch0[i]);
            const float x1 = sanitize(ch1[i]);
            switch (routing) {
                case InputRouting::Left: a = b = x0; break;
                case InputRouting::Right: a = b = x1; break;
                case InputRouting::LPlusR: a = b = (x0 + x1) * 0.5f; break;
                case InputRouting::Stereo:
                default: a = x0; b = x1; break;
            }
        } else {
            a = b = sanitize(ch0[i]);
        }

        if (engage_target > engage_gain) {
            engage_gain = std::min(engage_gain + engage_step, engage_target);
        } else if (engage_target < engage_gain) {
            engage_gain = std::max(engage_gain - engage_step, engage_target);
        }

        if (target_mode == current_mode) {
            mode_fade = std::min(mode_fade + fade_step, 1.0f);
        } else {
            mode_fade = std::max(mode_fade - fade_step, 0.0f);
            if (mode_fade == 0.0f) {
                apply_mode(*this, target_mode);
                if (ctx.wrapper != nullptr) ctx.wrapper->report_latency(mode_latency());
            }
        }

        const bool hq = current_mode == EngineMode::HQ;
        const float k = mix * engage_gain;
        float out[2] = {0.0f, 0.0f};
        const float in[2] = {a, b};
        for (std::size_t c = 0; c < n; ++c) {
            WetDry wd = shifter.process_channel(c, in[c]);
            if (hq) wd = vocoder.push_sample(c, in[c]);
            float wet = wd.wet;
            if (low_cut_hz > LOW_CUT_OFF_HZ) {
                // Transposed direct form II, as the shared biquad step, on this record's named fields.
                LowCutState& z = low_cut_state[c];
                const float y = low_cut_b0 * wet + z.s1;
                z.s1 = low_cut_b1 * wet - low_cut_a1 * y + z.s2;
                z.s2 = low_cut_b2 * wet - low_cut_a2 * y;
                wet = y;
            }
            out[c] = (wet * k + wd.dry * (1.0f - k)) * mode_fade;
        }
        ch0[i] = out[0];
        if (ch1 != nullptr) ch1[i] = out[1];

        shifter.control_step(ratio);
        if (hq) vocoder.process_sample(ratio);

        const float count = static_cast<float>(n);
        scope_acc_in += (n > 1 ? a + b : a) / count;
        scope_acc_out += (n > 1 ? out[0] + out[1] : out[0]) / count;
        scope_counter += 1;
        if (scope_counter >= scope_decimation) {
            const float c = static_cast<float>(scope_counter);
            scope->push(scope_acc_in / c, scope_acc_out / c);
            scope_acc_in = 0.0f;
            scope_acc_out = 0.0f;
            scope_counter = 0;
        }
    }
    return ProcessStatus::Normal;
}

}  // namespace qb
