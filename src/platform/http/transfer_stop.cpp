#include "platform/http/transfer_stop.h"

#include "platform/http/curl_library.h"

namespace qb {

void TransferStop::raise() noexcept {
    raised_.store(true, std::memory_order_release);
    std::lock_guard lock(mutex_);
    // A wake-up sent while nobody polls is kept for the next poll, so a stop
    // raised between two polls is not lost.
    if (multi_) curl_->multi_wakeup(static_cast<CURLM*>(multi_));
}

void TransferStop::attach(const curl::Library* curl, void* multi) noexcept {
    std::lock_guard lock(mutex_);
    curl_ = curl;
    multi_ = multi;
}

void TransferStop::detach() noexcept {
    std::lock_guard lock(mutex_);
    multi_ = nullptr;
}

}  // namespace qb
