#pragma once
// One plug-in instance as the host sees it. The host holds the address of
// the embedded clap_plugin record; every callback gets back here through its
// plugin_data. The wrapper owns the plug-in record behind the plug-in lock,
// the parameter lookup tables, the queues between threads and everything the
// host was told at creation and activation.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "host/atomic_cell.h"
#include "host/block_buffers.h"
#include "host/clap_param_id.h"
#include "host/descriptor.h"
#include "host/gesture_event.h"
#include "host/gesture_queue.h"
#include "host/main_thread_tasks.h"
#include "host/param_handle.h"
#include "host/state_channel.h"
#include "lib/down_tuner.h"
#include "lib/down_tuner_params.h"
#include "lib/stream_types.h"
#include "platform/clap/clap.h"
#include "platform/framework/bounded_queue.h"

namespace qb {

// The status of the last processed sub-block, as clap_plugin_tail.get reads it.
struct LastProcessStatus {
    ProcessStatus kind = ProcessStatus::Normal;
    std::uint32_t tail_samples = 0;
};

class ClapWrapper final : public LatencySink {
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

    // Called by the audio path, under the plug-in lock, when a mode switch
    // changed the reported latency.
    void post_latency_updated() noexcept override;

    GestureQueue gesture_queue{GESTURE_QUEUE_LEN};
    fw::BoundedQueue<MainThreadTask> task_queue{TASK_QUEUE_LEN};

    // The plug-in lock guards the record: initialize, reset, each sub-block,
    // state loads and deactivation.
    std::mutex plugin_lock;
    std::unique_ptr<DownTuner> plugin;

    // Used by one process call at a time; replaced only by activation, which
    // CLAP never overlaps with processing.
    BlockBuffers block_buffers;

    std::unordered_map<std::uint32_t, ParamHandle> param_by_clap_id;
    std::unordered_map<std::uint32_t, std::string> text_id_by_clap_id;
    std::unordered_map<std::uint32_t, std::string> group_by_clap_id;
    std::unordered_map<std::string, std::uint32_t> clap_id_by_text_id;
    std::unordered_map<ParamHandle, std::uint32_t, ParamHandleHash> clap_id_by_handle;
    std::unordered_map<std::uint32_t, std::uint32_t> poly_mod_id_by_clap_id;

    std::shared_ptr<DownTunerParams> params;

    // Runs PluginJob tasks; this plug-in posts none, so it does nothing.
    std::mutex job_executor_lock;
    std::function<void()> job_executor = [] {};

    // The open editor window, if any. No editor is built yet, so it stays
    // closed and value-change tasks find nothing to notify.
    std::mutex editor_window_lock;
    bool editor_window_open = false;

    AtomicCell<AudioLayout> current_layout;
    AtomicCell<LastProcessStatus> last_process_status;

    const clap_host_t* host = nullptr;
    clap_plugin_t clap_plugin{};

    // Host extensions found at init; absent when the host does not offer
    // them. Written only by init, before any other thread knows the instance.
    const clap_host_gui_t* host_gui = nullptr;
    const clap_host_latency_t* host_latency = nullptr;
    const clap_host_params_t* host_params = nullptr;
    const clap_host_thread_check_t* host_thread_check = nullptr;
    const clap_host_voice_info_t* host_voice_info = nullptr;

    std::unique_ptr<PluginDescriptor> descriptor;
    std::thread::id main_thread_id;
    std::vector<std::uint32_t> clap_ids;
    std::vector<clap_remote_controls_page_t> remote_control_pages;
    float editor_scale = 1.0f;

    // Present once an activation succeeded; kept after deactivation.
    OptionalCell<StreamConfig> stream_config;
    std::atomic<bool> processing{false};

    // Both ends of the editor's state hand-over to the audio thread.
    StateChannel state_channel;
    std::atomic<std::uint8_t> process_mode{static_cast<std::uint8_t>(ProcessMode::Realtime)};

    // CLAP lets a plug-in announce a latency change with latency.changed only
    // while the host activates it; once active it must ask for a restart. A
    // change noticed while inactive waits for the next activation.
    std::atomic<bool> activating{false};
    std::atomic<bool> active{false};
    std::atomic<bool> latency_unannounced{false};
    // Set when a latency task found the task queue full, so the change still
    // reaches the host at the next drain.
    std::atomic<bool> latency_pending{false};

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
