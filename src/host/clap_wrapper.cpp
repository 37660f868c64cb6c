#include "host/clap_wrapper.h"

#include <string_view>
#include <thread>

#include "host/audio_ports.h"
#include "host/callbacks.h"
#include "host/gui.h"
#include "host/make_editor.h"
#include "host/offscreen_editor.h"

namespace qb {
namespace {

bool CLAP_ABI clap_init(const clap_plugin_t* plugin) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w) return false;
    // Whatever the host answers, the instance works: an extension it does
    // not offer stays absent and its use degrades quietly.
    return guarded(false, [&] {
        // CLAP lets a host create an instance on any thread; init is the
        // first call that it must make on its main thread.
        w->host_link.main_thread_id = std::this_thread::get_id();
        w->host_link.find_extensions();
        return true;
    });
}

void CLAP_ABI clap_destroy(const clap_plugin_t* plugin) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w) return;
    // An editor the host left open holds the instance through its context
    // and keeps the host's timer and descriptor and a window inside the
    // host's: it closes first, as gui.destroy would close it.
    close_editor_windows(*w);
    guarded_void([&] {
        // Move the reference out first: releasing it may free the wrapper,
        // and with it the member that held it.
        std::shared_ptr<ClapWrapper> last = std::move(w->host_reference);
        last.reset();
    });
}

const void* CLAP_ABI clap_get_extension(const clap_plugin_t* plugin, const char* id) noexcept {
    if (!ClapWrapper::from(plugin) || !id) return nullptr;
    const std::string_view want(id);
    if (want == CLAP_EXT_AUDIO_PORTS_CONFIG) return audio_ports_config_table();
    if (want == CLAP_EXT_AUDIO_PORTS) return audio_ports_table();
    // The editor object is part of every instance, so the GUI table is
    // offered from creation on.
    if (want == CLAP_EXT_GUI) return gui_table();
    if (want == CLAP_EXT_LATENCY) return latency_table();
    if (want == CLAP_EXT_PARAMS) return params_table();
    if (want == CLAP_EXT_REMOTE_CONTROLS) return remote_controls_table();
    if (want == CLAP_EXT_RENDER) return render_table();
    if (want == CLAP_EXT_STATE) return state_table();
    if (want == CLAP_EXT_TAIL) return tail_table();
#if QB_EDITOR
    // The editor window's frames and X events come through these on Linux.
    if (want == CLAP_EXT_TIMER_SUPPORT) return timer_support_table();
    if (want == CLAP_EXT_POSIX_FD_SUPPORT) return posix_fd_support_table();
    if (want == QB_EXT_OFFSCREEN_EDITOR) return offscreen_editor_table();
#endif
    return nullptr;
}

}  // namespace

std::shared_ptr<ClapWrapper> ClapWrapper::create(const clap_host_t* host) {
    if (!host) return nullptr;
    std::shared_ptr<ClapWrapper> w(new ClapWrapper());

    w->plugin = DownTuner::create();
    w->descriptor = plugin_descriptor();
    w->params = w->plugin->params;
    w->ids.build(w->params->parameter_map());
    w->queues.gesture_queue.track_params(w->ids.clap_ids);

    w->host_link.host = host;
    w->stream.current_layout.store(PORT_LAYOUTS[0]);

    clap_plugin_t& p = w->clap_plugin;
    p.desc = w->descriptor->get();
    p.init = clap_init;
    p.destroy = clap_destroy;
    p.activate = clap_activate;
    p.deactivate = clap_deactivate;
    p.start_processing = clap_start_processing;
    p.stop_processing = clap_stop_processing;
    p.reset = clap_reset;
    p.process = clap_process;
    p.get_extension = clap_get_extension;
    p.on_main_thread = clap_on_main_thread;

    w->host_reference = w;
    p.plugin_data = w.get();

    std::unique_ptr<fw::Editor> editor;
    {
        std::lock_guard<std::mutex> lock(w->plugin_lock);
        editor = make_editor(*w->plugin);
    }
    std::lock_guard<std::mutex> lock(w->editor_link.editor_lock);
    w->editor_link.editor = std::move(editor);
    return w;
}

ClapWrapper::~ClapWrapper() = default;

}  // namespace qb
