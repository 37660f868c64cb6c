#pragma once
// The host's timer and descriptor services as the window shell takes them.
#include "platform/clap/clap.h"
#include "platform/framework/editor.h"

namespace qb {

class ClapEventLoop final : public fw::HostEventLoop {
  public:
    // Both records must offer their register and unregister functions.
    ClapEventLoop(const clap_host_t* host, const clap_host_timer_support_t* timers,
                  const clap_host_posix_fd_support_t* fds)
        : host_(host), timers_(timers), fds_(fds) {}

    std::optional<std::uint32_t> register_timer(std::uint32_t period_ms) override {
        clap_id id = CLAP_INVALID_ID;
        if (!timers_->register_timer(host_, period_ms, &id) || id == CLAP_INVALID_ID) return std::nullopt;
        return id;
    }
    void unregister_timer(std::uint32_t timer_id) override { timers_->unregister_timer(host_, timer_id); }
    bool register_fd(int fd) override { return fds_->register_fd(host_, fd, CLAP_POSIX_FD_READ); }
    void unregister_fd(int fd) override { fds_->unregister_fd(host_, fd); }

  private:
    const clap_host_t* host_;
    const clap_host_timer_support_t* timers_;
    const clap_host_posix_fd_support_t* fds_;
};

}  // namespace qb
