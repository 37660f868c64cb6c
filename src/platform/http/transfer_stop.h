#pragma once
#include <atomic>
#include <mutex>

namespace qb {
namespace curl {
struct Library;
}

// Lets one thread end another's transfers at once: once raised, the transfer
// in progress gives up at its next step and every later one fails before it
// starts. It never goes down again. Shared by the client and whoever may
// have to stop it, and outlives both.
class TransferStop {
  public:
    // Any thread.
    void raise() noexcept;
    bool raised() const noexcept { return raised_.load(std::memory_order_acquire); }

  private:
    friend class HttpsClient;
    // The client parks its poll handle here, so raise() can wake a transfer
    // that waits on a silent server instead of leaving it to its timeout.
    void attach(const curl::Library* curl, void* multi) noexcept;
    void detach() noexcept;

    std::atomic<bool> raised_{false};
    std::mutex mutex_;
    const curl::Library* curl_ = nullptr;
    void* multi_ = nullptr;
};

}  // namespace qb
