#pragma once
// The one place that decides how a change of the plug-in's latency reaches
// the host.
//
// CLAP lets a plug-in call latency.changed only while the host activates it;
// an active plug-in must ask for a restart instead, and the host reads the
// latency again when it activates the plug-in anew. request_restart is part
// of every host record, so the restart is asked for whether or not the host
// offers the latency extension. A change counts as unannounced from the
// moment the stored latency moves until an activation has told the host with
// latency.changed, or, for a host without that extension, until an
// activation at all. A restart request does not settle it: the restart's
// activation finds the stored latency already equal to the new one and would
// otherwise stay silent, leaving the host compensating the old figure.
//
// Any thread reports a latency (the audio thread when an engine switch
// finishes, the main thread after initialize); only the main thread talks to
// the host, through a LatencyUpdated task, and there one rule decides:
// announce now while activating, ask for a restart while active, or keep the
// change for the next activation while inactive. Nothing here blocks or
// allocates.
#include <atomic>
#include <cstdint>

#include "lib/stream_types.h"

namespace qb {

class ClapWrapper;

class LatencyReporter final : public LatencySink {
  public:
    explicit LatencyReporter(ClapWrapper& owner) : owner_(owner) {}
    LatencyReporter(const LatencyReporter&) = delete;
    LatencyReporter& operator=(const LatencyReporter&) = delete;

    // The latency in samples last reported, as clap_plugin_latency.get answers it.
    std::uint32_t current_latency() const noexcept { return current_latency_.load(); }

    // Stores a latency. A change posts LatencyUpdated; so does a change still
    // unannounced when an activation reports, whatever the figure.
    void report_latency(std::uint32_t samples) noexcept override;

    // Hands on the latency that initialize put in the context, leaving it
    // empty. Every caller of initialize runs it after releasing the plug-in lock.
    void finish_init_context(SetupContext& context) noexcept;

    // Marks one clap_plugin.activate call, from before initialize until after
    // its latency was handed on; the mark goes on every way out of the call.
    class Activation {
      public:
        explicit Activation(LatencyReporter& reporter) noexcept : reporter_(reporter) {
            reporter_.activating_.store(true);
        }
        ~Activation() { reporter_.activating_.store(false); }
        Activation(const Activation&) = delete;
        Activation& operator=(const Activation&) = delete;
        void succeeded() noexcept { reporter_.active_.store(true); }

      private:
        LatencyReporter& reporter_;
    };
    void deactivated() noexcept { active_.store(false); }

    // The LatencyUpdated task, on the main thread.
    void announce() noexcept;
    // After the task queue was drained: delivers a change whose task found
    // the queue full, after everything that was queued before it.
    void after_drain() noexcept;

  private:
    ClapWrapper& owner_;
    std::atomic<std::uint32_t> current_latency_{0};
    std::atomic<bool> activating_{false};
    std::atomic<bool> active_{false};
    std::atomic<bool> unannounced_{false};
    // A LatencyUpdated task was dropped for want of room in the task queue.
    std::atomic<bool> dropped_{false};
};

}  // namespace qb
