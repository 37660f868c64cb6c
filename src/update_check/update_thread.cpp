// The check's thread: started once per process, stopped when the library
// unloads.
#include <atomic>
#include <mutex>
#include <string_view>

#include "platform/framework/library_thread.h"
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
// check still runs, or after an unload that left it running.
struct UpdateRun {
    std::mutex mutex;
    fw::LibraryThread thread;
    TransferStop stop;
};

UpdateRun& update_run() {
    static fw::NeverDestroyed<UpdateRun> run;
    return run.get();
}

void update_check_thread(TransferStop& stop) {
    fw::name_current_thread(THREAD_NAME);
    try {
        std::optional<std::filesystem::path> cache_path;
        if (const auto dir = settings_dir()) cache_path = *dir / UPDATE_CACHE_FILE;
        if (auto info = check_for_update(cache_path, &stop)) UPDATE_SLOT->store(std::move(*info));
    } catch (...) {
        // A check that fails is a check that found nothing.
    }
}

}  // namespace

void start_update_check() {
    if (UPDATE_CHECK_STARTED.exchange(true)) return;
    UpdateRun& run = update_run();
    std::lock_guard lock(run.mutex);
    // Without a thread there is no check in this process; the editor works
    // without one.
    run.thread.start([&run] { update_check_thread(run.stop); });
}

std::optional<UpdateInfo> latest_update() { return UPDATE_SLOT->copy(); }

bool stop_update_check(std::chrono::steady_clock::time_point deadline) noexcept {
    if (!UPDATE_CHECK_STARTED.load()) return true;
    UpdateRun& run = update_run();
    run.stop.raise();
    try {
        std::lock_guard lock(run.mutex);
        return run.thread.end_by(deadline);
    } catch (...) {
        return false;
    }
}

}  // namespace qb
