#pragma once
#include <mutex>
#include <optional>

#include "platform/framework/never_destroyed.h"
#include "update_check/update_info.h"

namespace qb {

// The process-wide place where the update check leaves a newer version for
// the editor, which copies it every frame. The lock is held only to store or
// copy. A failure while it is held (memory running out mid-copy) leaves the
// slot broken: from then on it reads as empty and drops what is stored.
class UpdateSlot {
  public:
    void store(UpdateInfo info) noexcept;
    std::optional<UpdateInfo> copy() noexcept;

  private:
    std::mutex mutex_;
    std::optional<UpdateInfo> info_;
    bool broken_ = false;
};

// Never destroyed: a check still running while a host exits without
// unloading the plug-in must not store into a slot that static destruction
// already took apart. Constant-initialised, so it is there, empty and
// unlocked, before anything can use it.
inline constinit fw::NeverDestroyed<UpdateSlot> UPDATE_SLOT;

}  // namespace qb
