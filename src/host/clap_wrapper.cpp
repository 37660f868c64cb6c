#include "host/clap_wrapper.h"

#include <cstring>
#include <string_view>

#include "host/audio_ports.h"
#include "host/callbacks.h"

namespace qb {
namespace {

bool CLAP_ABI clap_init(const clap_plugin_t* plugin) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w) return false;
    return guarded(false, [&] {
        // A host without get_extension offers nothing: every extension stays
        // absent and the instance degrades as for a host that answered null.
        const clap_host_t* host = w->host;
        auto lookup = [host](const char* id) -> const void* {
            if (!host || !host->get_extension) return nullptr;
            return host->get_extension(host, id);
        };
        w->host_gui = static_cast<const clap_host_gui_t*>(lookup(CLAP_EXT_GUI));
        w->host_latency = static_cast<const clap_host_latency_t*>(lookup(CLAP_EXT_LATENCY));
        w->host_params = static_cast<const clap_host_params_t*>(lookup(CLAP_EXT_PARAMS));
        w->host_voice_info = static_cast<const clap_host_voice_info_t*>(lookup(CLAP_EXT_VOICE_INFO));
        w->host_thread_check = static_cast<const clap_host_thread_check_t*>(lookup(CLAP_EXT_THREAD_CHECK));
        return true;
    });
}

void CLAP_ABI clap_destroy(const clap_plugin_t* plugin) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w) return;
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
    return nullptr;
}

}  // namespace

std::shared_ptr<ClapWrapper> ClapWrapper::create(const clap_host_t* host) {
    if (!host) return nullptr;
    std::shared_ptr<ClapWrapper> w(new ClapWrapper());

    w->plugin = DownTuner::create();
    w->descriptor = plugin_descriptor();
    w->params = w->plugin->params;

    const std::vector<fw::ParamEntry> entries = w->params->parameter_map();
    for (const fw::ParamEntry& entry : entries) {
        const std::uint32_t id = clap_param_id(entry.id);
        const ParamHandle handle{entry.param, entry.param->kind()};
        w->clap_ids.push_back(id);
        w->param_by_clap_id.emplace(id, handle);
        w->text_id_by_clap_id.emplace(id, entry.id);
        w->group_by_clap_id.emplace(id, entry.group);
        w->clap_id_by_text_id.emplace(entry.id, id);
        w->clap_id_by_handle.emplace(handle, id);
    }

    w->main_thread_id = std::this_thread::get_id();
    w->host = host;
    w->current_layout.store(PORT_LAYOUTS[0]);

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
    return w;
}

ClapWrapper::~ClapWrapper() = default;

void ClapWrapper::post_latency_updated() noexcept {
    post_main_thread_task(*this, MainThreadTask{TaskKind::LatencyUpdated, 0, 0.0f});
}

}  // namespace qb
