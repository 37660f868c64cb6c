// The "clap.state" extension and the application of a loaded state.
#include "host/state.h"

#include <chrono>
#include <memory>
#include <mutex>

#include "host/callbacks.h"
#include "host/clap_wrapper.h"
#include "platform/framework/flush_to_zero.h"

namespace qb {
namespace {

// How long one offer to the audio thread waits before the processing flag is
// looked at again: a host that stopped processing will never take it.
constexpr std::chrono::milliseconds HAND_OVER_WAIT{1000};

// Asks the host to fit the open editor window to the restored size.
void request_editor_resize(ClapWrapper& w) {
    if (!w.editor_link.window_open()) return;
    const clap_host_gui_t* gui = w.host_link.host_gui;
    if (!gui || !gui->request_resize) return;
    const auto& editor = *w.params->editor_state;
    const float scale = w.editor_link.editor_scale;
    gui->request_resize(w.host_link.host, static_cast<std::uint32_t>(static_cast<float>(editor.width()) * scale),
                        static_cast<std::uint32_t>(static_cast<float>(editor.height()) * scale));
}

bool CLAP_ABI clap_state_save(const clap_plugin_t* plugin, const clap_ostream_t* stream) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w || !stream) return false;
    return guarded(false, [&] {
        return write_state_stream(*stream, serialize_state(*w->params));
    });
}

bool CLAP_ABI clap_state_load(const clap_plugin_t* plugin, const clap_istream_t* stream) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w || !stream) return false;
    return guarded(false, [&] {
        // Parsed whole before anything is touched: a refused state leaves
        // the instance exactly as it was.
        const std::optional<SavedState> state = read_state_stream(*stream);
        return state && apply_state(*w, *state);
    });
}

constexpr clap_plugin_state_t STATE_TABLE{clap_state_save, clap_state_load};

}  // namespace

const clap_plugin_state_t* state_table() noexcept { return &STATE_TABLE; }

bool apply_state(ClapWrapper& w, const SavedState& state) noexcept {
    return guarded(false, [&] {
        const AudioLayout layout = w.stream.current_layout.load();
        const std::optional<StreamConfig> config = w.stream.stream_config.load();

        // Against the settings of the last activation, if any, so the
        // smoothers of an activated instance jump instead of gliding.
        restore_parameters(
            state, *w.params, [&w](const std::string& id) { return w.ids.find(id); }, config);

        // Before the first activation the engines are not built yet; the next
        // activation picks up the loaded mode.
        if (config) {
            SetupContext context;
            {
                std::lock_guard<std::mutex> lock(w.plugin_lock);
                w.plugin->initialize(layout, *config, context);
                fw::FlushToZeroScope ftz;
                w.plugin->reset();
            }
            w.latency.finish_init_context(context);
        }

        post_main_thread_task(w, MainThreadTask{TaskKind::AllValuesChanged, 0, 0.0f});
        request_editor_resize(w);
        return true;
    });
}

void set_state_from_editor(ClapWrapper& w, SavedState state) {
    auto boxed = std::make_unique<SavedState>(std::move(state));
    for (;;) {
        if (!w.stream.processing.load()) {
            apply_state(w, *boxed);
            post_main_thread_task(w, MainThreadTask{TaskKind::RescanValues, 0, 0.0f});
            return;
        }
        switch (w.queues.state_channel.offer(boxed, HAND_OVER_WAIT)) {
            case StateChannel::Offer::Taken:
                // The audio thread applies it and hands it back, so the state
                // is freed here rather than on the audio thread.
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
        std::unique_ptr<SavedState> state = w.queues.state_channel.try_take();
        if (!state) return;
        apply_state(w, *state);
        w.queues.state_channel.give_back(std::move(state));
    });
}

}  // namespace qb
