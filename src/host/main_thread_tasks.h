#pragma once
// Work that must run on the host's main thread: announcing a latency change
// or new values to the host, and telling the open editor of value changes.
// Posted from any thread; from the audio thread it goes through a bounded
// lock-free queue that the host drains in clap_plugin.on_main_thread.
#include <cstddef>
#include <cstdint>

#include "platform/clap/clap.h"

namespace qb {

class ClapWrapper;

enum class TaskKind : std::uint32_t {
    PluginJob = 0,
    AllValuesChanged = 1,
    ValueChanged = 2,
    ModulationChanged = 3,
    LatencyUpdated = 4,
    VoiceInfoUpdated = 5,
    RescanValues = 6,
};

struct MainThreadTask {
    TaskKind kind = TaskKind::PluginJob;
    std::uint32_t param_id = 0;  // ValueChanged and ModulationChanged only
    float value = 0.0f;          // normalised value or modulation offset
};

inline constexpr std::size_t TASK_QUEUE_LEN = 4096;

// Runs the task at once on the main thread; elsewhere queues it and asks the
// host for a callback. Never blocks or allocates. False when the queue was
// full and the task was dropped, without a callback request.
bool post_main_thread_task(ClapWrapper& wrapper, MainThreadTask task) noexcept;

// Runs one task on the calling thread.
void run_main_thread_task(ClapWrapper& wrapper, const MainThreadTask& task) noexcept;

// clap_plugin.on_main_thread: drains the queue in order.
void CLAP_ABI clap_on_main_thread(const clap_plugin_t* plugin) noexcept;

}  // namespace qb
