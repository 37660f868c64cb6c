/*
 * Carries work to the host's main thread. post_main_thread_task runs a task at once when the
 * caller is already on that thread; otherwise it pushes the task onto the wrapper's task queue and
 * asks the host for a callback. clap_on_main_thread then pops the tasks in order and runs each
 * through run_main_thread_task, which dispatches on the task's kind to the job executor, the open
 * editor, the latency reporter or the host's extensions. After each drain the latency reporter can
 * deliver a change whose task found the queue full.
 */
#include "host/main_thread_tasks.h"

#include "host/clap_wrapper.h"
#include "platform/framework/editor.h"

namespace qb {
namespace {

// The open editor hears of value changes; it draws from the parameter set
// every frame, so its notifications have nothing to do, but they stay the
// place where an editor that caches values would learn of changes.
void notify_editor(ClapWrapper& w, const MainThreadTask& task) {
    // The window is checked before editor_lock is taken, so a closed editor costs no lock.
    if (!w.editor_link.window_open()) return;
    std::lock_guard<std::mutex> lock(w.editor_link.editor_lock);
    fw::Editor* editor = w.editor_link.editor.get();
    if (!editor) return;
    switch (task.kind) {
        case TaskKind::AllValuesChanged: editor->param_values_changed(); break;
        case TaskKind::ValueChanged:
        case TaskKind::ModulationChanged: {
            // A CLAP id with no text id is skipped, and the editor hears nothing of it.
            const auto it = w.ids.text_id_by_clap_id.find(task.param_id);
            if (it == w.ids.text_id_by_clap_id.end()) break;
            if (task.kind == TaskKind::ValueChanged) {
                editor->param_value_changed(it->second, task.value);
            } else {
                editor->param_modulation_changed(it->second, task.value);
            }
            break;
        }
        default: break;
    }
}

}  // namespace

bool post_main_thread_task(ClapWrapper& w, MainThreadTask task) noexcept {
    if (w.host_link.is_main_thread()) {
        run_main_thread_task(w, task);
        return true;
    }
    // A full queue returns false without asking for a callback; report_latency asks for one itself
    // when that happens.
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
                // The host may lack the voice-info extension or its changed function, so both are
                // checked.
                if (link.host_voice_info && link.host_voice_info->changed) link.host_voice_info->changed(link.host);
                break;
            case TaskKind::RescanValues: link.rescan_values(); break;
        }
    });
}

void CLAP_ABI clap_on_main_thread(const clap_plugin_t* plugin) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w) return;
    while (std::optional<MainThreadTask> task = w->queues.task_queue.try_pop()) run_main_thread_task(*w, *task);
    // This runs after the loop, so a dropped latency change reaches the host after every task
    // queued before it.
    w->latency.after_drain();
}

}  // namespace qb
