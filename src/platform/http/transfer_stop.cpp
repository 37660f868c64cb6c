#include "platform/http/transfer_stop.h"

#include <curl/curl.h>

namespace qb {

void TransferStop::raise() noexcept {
    raised_.store(true, std::memory_order_release);
    std::lock_guard lock(mutex_);
    // A wake-up sent while nobody polls is kept for the next poll, so a stop
    // raised between two polls is not lost.
    if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void TransferStop::attach(void* multi) noexcept {
    std::lock_guard lock(mutex_);
    multi_ = multi;
}

void TransferStop::detach() noexcept {
    std::lock_guard lock(mutex_);
    multi_ = nullptr;
}

}  // namespace qb
