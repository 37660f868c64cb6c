/*
 * Finds the host's optional CLAP extensions and wraps calls into the host, so that a request,
 * dirty mark or rescan does nothing when the host or the function it needs is absent.
 */
#include "host/host_link.h"

namespace qb {

void HostLink::find_extensions() noexcept {
    // A missing host or get_extension leaves every extension pointer null, and the methods below
    // treat a null pointer as unsupported.
    auto lookup = [this](const char* id) -> const void* {
        if (!host || !host->get_extension) return nullptr;
        return host->get_extension(host, id);
    };
    host_gui = static_cast<const clap_host_gui_t*>(lookup(CLAP_EXT_GUI));
    host_latency = static_cast<const clap_host_latency_t*>(lookup(CLAP_EXT_LATENCY));
    host_params = static_cast<const clap_host_params_t*>(lookup(CLAP_EXT_PARAMS));
    host_voice_info = static_cast<const clap_host_voice_info_t*>(lookup(CLAP_EXT_VOICE_INFO));
    host_thread_check = static_cast<const clap_host_thread_check_t*>(lookup(CLAP_EXT_THREAD_CHECK));
    host_state = static_cast<const clap_host_state_t*>(lookup(CLAP_EXT_STATE));
}

bool HostLink::is_main_thread() const noexcept {
    // Prefers the host's own answer and otherwise compares the calling thread with the stored
    // main_thread_id.
    if (host_thread_check && host_thread_check->is_main_thread) return host_thread_check->is_main_thread(host);
    return std::this_thread::get_id() == main_thread_id;
}

void HostLink::request_callback() const noexcept {
    if (host && host->request_callback) host->request_callback(host);
}

void HostLink::request_restart() const noexcept {
    if (host && host->request_restart) host->request_restart(host);
}

void HostLink::mark_state_dirty() const noexcept {
    if (host && host_state && host_state->mark_dirty) host_state->mark_dirty(host);
}

void HostLink::rescan_values() const noexcept {
    // CLAP_PARAM_RESCAN_VALUES asks the host to reread parameter values only, not their info.
    if (host && host_params && host_params->rescan) host_params->rescan(host, CLAP_PARAM_RESCAN_VALUES);
}

}  // namespace qb
