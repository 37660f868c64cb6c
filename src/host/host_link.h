#pragma once
// The host as the instance knows it: its record, the extensions it offered
// at init and the thread that ran init, taken as its main thread (creation
// may run on any thread). create and init write it before the host starts
// any other thread's work on the instance; afterwards every thread only
// reads it. An extension the host did not offer stays null,
// and so does any function the host left out of its records: callers look
// before they call.
#include <thread>

#include "platform/clap/clap.h"

namespace qb {

struct HostLink {
    const clap_host_t* host = nullptr;
    const clap_host_gui_t* host_gui = nullptr;
    const clap_host_latency_t* host_latency = nullptr;
    const clap_host_params_t* host_params = nullptr;
    const clap_host_thread_check_t* host_thread_check = nullptr;
    const clap_host_voice_info_t* host_voice_info = nullptr;
    const clap_host_state_t* host_state = nullptr;
    std::thread::id main_thread_id;

    // Looks up "clap.gui", "clap.latency", "clap.params", "clap.voice-info",
    // "clap.thread-check" and "clap.state", in that order. A host without
    // get_extension offers nothing.
    void find_extensions() noexcept;

    // True on the host's main thread: asked of the host when it offers
    // thread-check, else decided by main_thread_id.
    bool is_main_thread() const noexcept;

    void request_callback() const noexcept;
    void request_restart() const noexcept;
    // Tells the host that the state it would save has changed.
    void mark_state_dirty() const noexcept;
    // Tells the host that parameter values changed without events, so that
    // it reads them again. Main thread only.
    void rescan_values() const noexcept;
};

}  // namespace qb
