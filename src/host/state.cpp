// The "clap.state" extension and the application of a loaded state.
#include "host/state.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/callbacks.h"
#include "host/clap_wrapper.h"
#include "host/param_events.h"
#include "platform/framework/flush_to_zero.h"

namespace qb {
namespace {

// How long one offer to the audio thread waits before the processing flag is
// looked at again: a host that stopped processing will never take it.
constexpr std::chrono::milliseconds HAND_OVER_WAIT{1000};

// The values the instance will have once the state is restored: the current
// ones, modulation included, with the state restored over them. The engines
// are built for these, so a load into a running instance finds them ready.
std::shared_ptr<DownTunerParams> values_after(const ClapWrapper& w, const SavedState& state) {
    auto values = DownTunerParams::create();
    const std::vector<fw::ParamEntry> now = w.params->parameter_map();
    const std::vector<fw::ParamEntry> after = values->parameter_map();
    for (std::size_t i = 0; i < now.size() && i < after.size(); ++i) {
        after[i].param->set_value(now[i].param->unmodulated_value());
        after[i].param->set_modulation(now[i].param->modulation());
    }
    restore_values(
        state,
        [&after](const std::string& id) -> fw::Param* {
            for (const fw::ParamEntry& e : after)
                if (e.id == id) return e.param;
            return nullptr;
        },
        std::nullopt);
    return values;
}

bool CLAP_ABI clap_state_save(const clap_plugin_t* plugin, const clap_ostream_t* stream) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w || !stream) return false;
    return guarded(false, [&] { return write_state_stream(*stream, serialize_state(*w->params)); });
}

bool CLAP_ABI clap_state_load(const clap_plugin_t* plugin, const clap_istream_t* stream) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w || !stream) return false;
    return guarded(false, [&] {
        // Parsed whole before anything is touched: a refused state leaves
        // the instance exactly as it was.
        std::optional<SavedState> state = read_state_stream(*stream);
        return state && apply_state(*w, std::move(*state));
    });
}

constexpr clap_plugin_state_t STATE_TABLE{clap_state_save, clap_state_load};

}  // namespace

const clap_plugin_state_t* state_table() noexcept { return &STATE_TABLE; }

void prepare_state(ClapWrapper& w, PreparedState& prepared) {
    const SavedState& state = prepared.state;
    const std::optional<StreamConfig> config = w.stream.stream_config.load();
    if (!config) {
        prepared.engines.reset();
        return;
    }
    const AudioLayout layout = w.stream.current_layout.load();
    if (prepared.engines && prepared.engines->built_for(layout, *config)) return;
    prepared.engines = EngineConfiguration::make(layout, *config, *values_after(w, state));
}

bool fits_running_stream(const ClapWrapper& w, const PreparedState& prepared) noexcept {
    const std::optional<StreamConfig> config = w.stream.stream_config.load();
    if (!config || !prepared.engines) return !config && !prepared.engines;
    return prepared.engines->built_for(w.stream.current_layout.load(), *config);
}

void apply_prepared_state(ClapWrapper& w, PreparedState& prepared) noexcept {
    guarded_void([&] {
        const std::optional<StreamConfig> config = w.stream.stream_config.load();
        const bool rebuild =
            config && prepared.engines && prepared.engines->built_for(w.stream.current_layout.load(), *config);

        // The loaded values are the ones in force on both sides: what the
        // editor changed before the load and the host has not heard of goes.
        drop_editor_values(w);

        // Against the settings of the last activation, if any, so the
        // smoothers of an activated instance jump instead of gliding.
        restore_values(
            prepared.state, [&w](const std::string& id) { return w.ids.find(id); }, config);

        // Before the first activation there are no engines to rebuild; the
        // next activation builds them for the loaded mode.
        if (rebuild) {
            SetupContext context;
            {
                std::lock_guard<std::mutex> lock(w.plugin_lock);
                fw::FlushToZeroScope ftz;
                w.plugin->install_configuration(*prepared.engines, context);
                w.plugin->settle();
            }
            w.latency.finish_init_context(context);
        }

        // The editor keeps its one size whatever the state holds, so an open
        // window has no resize to ask for.
        post_main_thread_task(w, MainThreadTask{TaskKind::AllValuesChanged, 0, 0.0f});
    });
}

bool apply_state(ClapWrapper& w, SavedState state) noexcept {
    return guarded(false, [&] {
        PreparedState prepared{std::move(state), nullptr};
        prepare_state(w, prepared);
        apply_prepared_state(w, prepared);
        // The engines that were replaced go here, off the plug-in lock.
        return true;
    });
}

void set_state_from_editor(ClapWrapper& w, SavedState state) {
    auto prepared = std::make_unique<PreparedState>(PreparedState{std::move(state), nullptr});
    for (;;) {
        if (!w.stream.processing.load()) {
            apply_state(w, std::move(prepared->state));
            post_main_thread_task(w, MainThreadTask{TaskKind::RescanValues, 0, 0.0f});
            return;
        }
        // Built here, for the stream in force, so that the audio thread only
        // has to exchange the engines; a restart at other settings while the
        // offer waits makes the audio thread leave it, and it is built anew.
        prepare_state(w, *prepared);
        switch (w.queues.state_channel.offer(prepared, HAND_OVER_WAIT)) {
            case StateChannel::Offer::Taken:
                // The audio thread applies it and hands it back, so the state
                // and the replaced engines are freed here rather than there.
                w.queues.state_channel.wait_returned();
                post_main_thread_task(w, MainThreadTask{TaskKind::RescanValues, 0, 0.0f});
                return;
            case StateChannel::Offer::TimedOut: continue;
            case StateChannel::Offer::Closed: return;
        }
    }
}

void take_state_from_editor(ClapWrapper& w) noexcept {
    guarded_void([&] {
        std::unique_ptr<PreparedState> prepared =
            w.queues.state_channel.try_take([&w](const PreparedState& p) { return fits_running_stream(w, p); });
        if (!prepared) return;
        apply_prepared_state(w, *prepared);
        w.queues.state_channel.give_back(std::move(prepared));
    });
}

}  // namespace qb
