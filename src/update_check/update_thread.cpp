// The check's thread: started once per process, stopped when the library
// unloads.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>

#include "platform/framework/library_pin.h"
#include "platform/framework/never_destroyed.h"
#include "platform/framework/thread_name.h"
#include "platform/http/transfer_stop.h"
#include "platform/settings/settings_dir.h"
#include "update_check/check_for_update.h"
#include "update_check/update_cache.h"
#include "update_check/update_check.h"
#include "update_check/update_slot.h"

namespace qb {
namespace {

constexpr std::string_view THREAD_NAME = "quillbend-update-check";

std::atomic<bool> UPDATE_CHECK_STARTED{false};

// What the thread shares with whoever stops it. Never destroyed, for the
// same reason as the slot: a host may exit without unloading while the
// check still runs, and a joinable thread destroyed at exit would end the
// process.
struct UpdateRun {
    std::mutex mutex;
    std::condition_variable finished_changed;
    std::thread thread;
    bool finished = false;
    TransferStop stop;
};

UpdateRun& update_run() {
    static fw::NeverDestroyed<UpdateRun> run;
    return run.get();
}

void update_check_thread() {
    UpdateRun& run = update_run();
    fw::name_current_thread(THREAD_NAME);
    try {
        std::optional<std::filesystem::path> cache_path;
        if (const auto dir = settings_dir()) cache_path = *dir / UPDATE_CACHE_FILE;
        if (auto info = check_for_update(cache_path, &run.stop)) UPDATE_SLOT->store(std::move(*info));
    } catch (...) {
        // A check that fails is a check that found nothing.
    }
    {
        std::lock_guard lock(run.mutex);
        run.finished = true;
    }
    run.finished_changed.notify_all();
}

}  // namespace

void start_update_check() {
    if (UPDATE_CHECK_STARTED.exchange(true)) return;
    try {
        UpdateRun& run = update_run();
        std::lock_guard lock(run.mutex);
        run.thread = std::thread(update_check_thread);
    } catch (...) {
        // No thread, no check in this process; the editor works without one.
    }
}

std::optional<UpdateInfo> latest_update() { return UPDATE_SLOT->copy(); }

void stop_update_check() noexcept {
    if (!UPDATE_CHECK_STARTED.load()) return;
    try {
        UpdateRun& run = update_run();
        std::unique_lock lock(run.mutex);
        if (!run.thread.joinable()) return;
        run.stop.raise();
        if (run.finished_changed.wait_for(lock, UPDATE_STOP_WAIT, [&] { return run.finished; })) {
            run.thread.join();
        } else {
            fw::keep_this_library_loaded();
            run.thread.detach();
        }
    } catch (...) {
        // Nothing more can be done for an unload that is happening anyway.
    }
}

}  // namespace qb
