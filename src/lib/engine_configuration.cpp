/*
 * Builds a complete EngineConfiguration from parameter values, away from the plug-in lock, and
 * holds the mode helpers that the record and the configuration share. make turns the mode index
 * and formant switch into a mode and a formant target. It then runs configure, the mode switch,
 * the formant aim and both resets in the order initialize and the reset would.
 */
#include "lib/engine_configuration.h"

namespace qb {

EngineMode engine_mode_of(std::int32_t index) {
    // Indices 0 to 3 cast straight to EngineMode; -1 or 4 give Studio.
    return index >= 0 && index < 4 ? static_cast<EngineMode>(index) : EngineMode::Studio;
}

// 1 only when the switch is on and the mode is not Live; every other case gives 0.
float formant_gain(EngineMode mode, bool formant_on) { return (mode != EngineMode::Live && formant_on) ? 1.0f : 0.0f; }

void switch_engines(SpliceShifter& shifter, PhaseVocoder& vocoder, EngineMode mode) {
    shifter.apply_mode(mode);
    if (mode == EngineMode::HQ) vocoder.reset();
}

void aim_formant(SpliceShifter& shifter, PhaseVocoder& vocoder, float gain) {
    shifter.formant_target = gain;
    shifter.primed = true;
    vocoder.formant_target = gain;
}

std::unique_ptr<EngineConfiguration> EngineConfiguration::make(const AudioLayout& layout, const StreamConfig& config,
                                                               const DownTunerParams& values) {
    auto next = std::make_unique<EngineConfiguration>();
    next->layout = layout;
    next->config = config;
    // A layout with no main output still gets two channels.
    next->channels = layout.main_output_channels != 0 ? layout.main_output_channels : 2;
    next->mode = engine_mode_of(values.mode.index());
    next->formant_target = formant_gain(next->mode, values.formant.on());
    // The steps of initialize and then of the reset, in their order.
    next->shifter.configure(next->channels, config.sample_rate);
    next->vocoder.configure(next->channels, config.sample_rate);
    switch_engines(next->shifter, next->vocoder, next->mode);
    aim_formant(next->shifter, next->vocoder, next->formant_target);
    next->shifter.reset();
    next->vocoder.reset();
    return next;
}

}  // namespace qb
