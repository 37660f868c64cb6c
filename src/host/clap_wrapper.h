#pragma once
// One plug-in instance as the host sees it. The host holds the address of
// the embedded clap_plugin record; every callback gets back here through its
// plugin_data.
//
// The fields come in records by concern, and each says which threads touch
// it and how:
//
//   record          threads and guard
//   plugin, params  the plug-in record under plugin_lock: activation, state
//                   loads and deactivation on the main thread, each sub-block
//                   and the reset on the audio thread; the parameter values
//                   themselves are atomic and read anywhere
//   ids             built at creation, then read-only on every thread
//   host_link       written by create and init, then read-only on every thread
//   stream          atomic cells and flags, any thread; block_buffers belongs
//                   to one process call at a time
//   queues          bounded lock-free queues between the threads
//   latency         atomic; any thread reports, the main thread announces
//   editor_link     the editor and window locks, main thread only
//   the rest        fixed at creation, read-only on every thread
#include <memory>
#include <mutex>
#include <vector>

#include "host/descriptor.h"
#include "host/editor_link.h"
#include "host/host_link.h"
#include "host/latency_reporter.h"
#include "host/param_ids.h"
#include "host/stream_state.h"
#include "host/thread_queues.h"
#include "lib/down_tuner.h"
#include "lib/down_tuner_params.h"
#include "platform/clap/clap.h"

namespace qb {

class ClapWrapper final {
  public:
    // Null for a null host record: no instance is made.
    static std::shared_ptr<ClapWrapper> create(const clap_host_t* host);

    // The instance behind a plug-in record, or null when the record or its
    // plugin_data is null.
    static ClapWrapper* from(const clap_plugin_t* plugin) noexcept {
        return plugin ? static_cast<ClapWrapper*>(plugin->plugin_data) : nullptr;
    }

    ClapWrapper(const ClapWrapper&) = delete;
    ClapWrapper& operator=(const ClapWrapper&) = delete;
    ~ClapWrapper();

    // The record handed to the host.
    const clap_plugin_t* clap() const { return &clap_plugin; }

    // The plug-in lock guards the record: initialize, reset, each sub-block,
    // state loads and deactivation.
    std::mutex plugin_lock;
    std::unique_ptr<DownTuner> plugin;
    // The record's parameter set, shared with it and the editor.
    std::shared_ptr<DownTunerParams> params;

    ParamIds ids;
    HostLink host_link;
    StreamState stream;
    ThreadQueues queues;
    LatencyReporter latency{*this};
    EditorLink editor_link;

    clap_plugin_t clap_plugin{};
    std::unique_ptr<PluginDescriptor> descriptor;
    std::vector<clap_remote_controls_page_t> remote_control_pages;

    // The host's reference, from create_plugin to clap_plugin.destroy.
    std::shared_ptr<ClapWrapper> host_reference;

  private:
    ClapWrapper() = default;
};

// Runs f and answers its result; any exception becomes the callback's failure
// answer, since nothing may cross back into the host's C code.
template <typename R, typename F>
R guarded(R failure, F&& f) noexcept {
    try {
        return f();
    } catch (...) {
        return failure;
    }
}

template <typename F>
void guarded_void(F&& f) noexcept {
    try {
        f();
    } catch (...) {
    }
}

}  // namespace qb
