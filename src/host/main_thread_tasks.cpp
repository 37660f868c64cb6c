#include "host/main_thread_tasks.h"

#include "host/clap_wrapper.h"

namespace qb {
namespace {

void notify_editor(ClapWrapper& w, const MainThreadTask&) {
    if (!w.editor_link.window_open()) return;
    // The editor draws from the parameter set every frame, so it takes no
    // action on value notifications; there is nothing further to call.
}

}  // namespace

bool post_main_thread_task(ClapWrapper& w, MainThreadTask task) noexcept {
    if (w.host_link.is_main_thread()) {
        run_main_thread_task(w, task);
        return true;
    }
    if (!w.queues.task_queue.try_push(task)) return false;
    w.host_link.request_callback();
    return true;
}

void run_main_thread_task(ClapWrapper& w, const MainThreadTask& task) noexcept {
    guarded_void([&] {
        const HostLink& link = w.host_link;
        switch (task.kind) {
            case TaskKind::PluginJob: {
                std::lock_guard<std::mutex> lock(w.queues.job_executor_lock);
                if (w.queues.job_executor) w.queues.job_executor();
                break;
            }
            case TaskKind::AllValuesChanged:
            case TaskKind::ValueChanged:
            case TaskKind::ModulationChanged: notify_editor(w, task); break;
            case TaskKind::LatencyUpdated: w.latency.announce(); break;
            case TaskKind::VoiceInfoUpdated:
                if (link.host_voice_info && link.host_voice_info->changed) link.host_voice_info->changed(link.host);
                break;
            case TaskKind::RescanValues:
                if (link.host_params && link.host_params->rescan)
                    link.host_params->rescan(link.host, CLAP_PARAM_RESCAN_VALUES);
                break;
        }
    });
}

void CLAP_ABI clap_on_main_thread(const clap_plugin_t* plugin) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w) return;
    while (std::optional<MainThreadTask> task = w->queues.task_queue.try_pop()) run_main_thread_task(*w, *task);
    w->latency.after_drain();
}

}  // namespace qb
