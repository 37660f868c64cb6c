/*
 * Both calls take the lock; once a copy throws, the slot stays broken, dropping stores and reading
 * empty.
 */
#include "update_check/update_slot.h"

namespace qb {

void UpdateSlot::store(UpdateInfo info) noexcept {
    std::lock_guard lock(mutex_);
    if (broken_) return;
    info_ = std::move(info);
}

std::optional<UpdateInfo> UpdateSlot::copy() noexcept {
    std::lock_guard lock(mutex_);
    if (broken_) return std::nullopt;
    try {
        return info_;
    } catch (...) {
        broken_ = true;
        return std::nullopt;
    }
}

}  // namespace qb
