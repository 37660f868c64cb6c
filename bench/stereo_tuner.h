#pragma once
// A plug-in record set up as a host would run it: stereo, at one rate, in one
// mode and interval, with the formant switch as given.
#include <cstdint>
#include <memory>

#include "lib/down_tuner.h"

namespace qb::bench {

// Latency reports go nowhere: the benches never change mode.
struct NullSink final : LatencySink {
    void report_latency(std::uint32_t) noexcept override {}
};

inline std::unique_ptr<DownTuner> make_stereo_tuner(float rate, EngineMode mode, int drop, bool formant) {
    auto tuner = DownTuner::create();
    tuner->params->mode.set_value(static_cast<float>(mode));
    tuner->params->drop.set_value(static_cast<float>(drop));
    tuner->params->formant.set_value(formant ? 1.0f : 0.0f);
    SetupContext setup;
    StreamConfig config;
    config.sample_rate = rate;
    tuner->initialize(AudioLayout{2, 2}, config, setup);
    tuner->params->set_sample_rate(rate);
    return tuner;
}

}  // namespace qb::bench
