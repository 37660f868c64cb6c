#include "host/main_thread_tasks.h"

#include "host/clap_wrapper.h"

namespace qb {
namespace {

// Announces a latency change by the rule CLAP sets: latency.changed only
// while the host is activating the plug-in, a restart request once it is
// active, and nothing while it is inactive, when the next activation reports
// the stored latency instead.
void announce_latency(ClapWrapper& w) noexcept {
    w.latency_pending.store(false);
    const clap_host_t* host = w.host;
    if (!w.host_latency) return;
    if (w.activating.load()) {
        w.latency_unannounced.store(false);
        if (w.host_latency->changed) w.host_latency->changed(host);
    } else if (w.active.load()) {
        w.latency_unannounced.store(false);
        if (host->request_restart) host->request_restart(host);
    } else {
        w.latency_unannounced.store(true);
    }
}

void notify_editor(ClapWrapper& w, const MainThreadTask&) {
    {
        std::lock_guard<std::mutex> lock(w.editor_window_lock);
        if (!w.editor_window_open) return;
    }
    // The editor draws from the parameter set every frame, so it takes no
    // action on value notifications; there is nothing further to call.
}

}  // namespace

bool is_main_thread(const ClapWrapper& w) noexcept {
    const clap_host_thread_check_t* check = w.host_thread_check;
    if (check && check->is_main_thread) return check->is_main_thread(w.host);
    return std::this_thread::get_id() == w.main_thread_id;
}

void post_main_thread_task(ClapWrapper& w, MainThreadTask task) noexcept {
    if (is_main_thread(w)) {
        run_main_thread_task(w, task);
        if (w.latency_pending.load()) announce_latency(w);
        return;
    }
    if (w.task_queue.try_push(task)) {
        const clap_host_t* host = w.host;
        if (host->request_callback) host->request_callback(host);
        return;
    }
    // A full queue drops the task. A latency change must not be lost, or the
    // host would compensate a wrong latency for the rest of the session: the
    // flag keeps it for the next drain. The queued tasks have asked for that
    // drain already, but one may be under way and past its look at the flag,
    // so the change asks for a callback of its own.
    if (task.kind == TaskKind::LatencyUpdated) {
        w.latency_pending.store(true);
        const clap_host_t* host = w.host;
        if (host->request_callback) host->request_callback(host);
    }
}

void run_main_thread_task(ClapWrapper& w, const MainThreadTask& task) noexcept {
    guarded_void([&] {
        const clap_host_t* host = w.host;
        switch (task.kind) {
            case TaskKind::PluginJob: {
                std::lock_guard<std::mutex> lock(w.job_executor_lock);
                if (w.job_executor) w.job_executor();
                break;
            }
            case TaskKind::AllValuesChanged:
            case TaskKind::ValueChanged:
            case TaskKind::ModulationChanged: notify_editor(w, task); break;
            case TaskKind::LatencyUpdated: announce_latency(w); break;
            case TaskKind::VoiceInfoUpdated:
                if (w.host_voice_info && w.host_voice_info->changed) w.host_voice_info->changed(host);
                break;
            case TaskKind::RescanValues:
                if (w.host_params && w.host_params->rescan) w.host_params->rescan(host, CLAP_PARAM_RESCAN_VALUES);
                break;
        }
    });
}

void CLAP_ABI clap_on_main_thread(const clap_plugin_t* plugin) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w) return;
    while (std::optional<MainThreadTask> task = w->task_queue.try_pop()) run_main_thread_task(*w, *task);
    // A latency change that found the queue full was posted after everything
    // that was queued, so it is announced last.
    if (w->latency_pending.load()) announce_latency(*w);
}

}  // namespace qb
