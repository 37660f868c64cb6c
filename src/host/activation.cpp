// Activation for a sample rate and block sizes, deactivation, start and stop
// of processing, and the reset of the audio state.
#include <cmath>
#include <memory>

#include "host/callbacks.h"
#include "host/clap_wrapper.h"
#include "lib/stream_types.h"
#include "platform/framework/flush_to_zero.h"

namespace qb {
namespace {

bool usable_sample_rate(double rate) {
    return std::isfinite(rate) && rate >= MIN_SAMPLE_RATE && rate <= MAX_SAMPLE_RATE;
}

}  // namespace

bool CLAP_ABI clap_activate(const clap_plugin_t* plugin, double sample_rate, std::uint32_t min_frames,
                            std::uint32_t max_frames) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w) return false;
    if (!usable_sample_rate(sample_rate)) return false;
    return guarded(false, [&] {
        const AudioLayout layout = w->stream.current_layout.load();
        StreamConfig config;
        config.sample_rate = static_cast<float>(sample_rate);
        config.min_block_size = min_frames;
        config.max_block_size = max_frames;
        config.process_mode = static_cast<ProcessMode>(w->stream.process_mode.load());

        // Smoothers jump to their targets before the lock: nothing is being
        // processed while the host activates.
        w->params->set_sample_rate(config.sample_rate);

        // Everything that allocates happens before the lock, so running out
        // of memory leaves the old buffers and engines in place; under the
        // lock initialize only exchanges the new engines in.
        LatencyReporter::Activation activation(w->latency);
        BlockBuffers buffers = BlockBuffers::make(layout, max_frames);
        const std::unique_ptr<EngineConfiguration> engines = EngineConfiguration::make(layout, config, *w->params);
        SetupContext context;
        {
            std::lock_guard<std::mutex> lock(w->plugin_lock);
            w->plugin->install_configuration(*engines, context);
            w->stream.block_buffers = std::move(buffers);
            w->stream.stream_config.store(config);
        }
        activation.succeeded();
        w->latency.finish_init_context(context);
        return true;
    });
}

void CLAP_ABI clap_deactivate(const clap_plugin_t* plugin) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w) return;
    guarded_void([&] {
        { std::lock_guard<std::mutex> lock(w->plugin_lock); }
        w->latency.deactivated();
    });
}

bool CLAP_ABI clap_start_processing(const clap_plugin_t* plugin) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w) return false;
    return guarded(false, [&] {
        w->stream.last_process_status.store(LastProcessStatus{ProcessStatus::Normal, 0});
        w->stream.processing.store(true);
        fw::FlushToZeroScope ftz;
        std::lock_guard<std::mutex> lock(w->plugin_lock);
        w->plugin->reset();
        return true;
    });
}

void CLAP_ABI clap_stop_processing(const clap_plugin_t* plugin) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w) return;
    w->stream.processing.store(false);
}

void CLAP_ABI clap_reset(const clap_plugin_t* plugin) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w) return;
    guarded_void([&] {
        fw::FlushToZeroScope ftz;
        std::lock_guard<std::mutex> lock(w->plugin_lock);
        w->plugin->reset();
    });
}

}  // namespace qb
