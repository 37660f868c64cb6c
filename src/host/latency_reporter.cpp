#include "host/latency_reporter.h"

#include "host/clap_wrapper.h"
#include "host/main_thread_tasks.h"

namespace qb {

void LatencyReporter::report_latency(std::uint32_t samples) noexcept {
    const bool changed = current_latency_.exchange(samples) != samples;
    if (changed) unannounced_.store(true);
    if (!changed && !(activating_.load() && unannounced_.load())) return;
    if (post_main_thread_task(owner_, MainThreadTask{TaskKind::LatencyUpdated, 0, 0.0f})) return;
    // A lost change would leave the host compensating a wrong latency for the
    // rest of the session, so it waits for the next drain. The queued tasks
    // have asked for that drain already, but one may be under way and past
    // its look at the flag, so the change asks for a callback of its own.
    dropped_.store(true);
    owner_.host_link.request_callback();
}

void LatencyReporter::finish_init_context(SetupContext& context) noexcept {
    const std::optional<std::uint32_t> latency = context.latency;
    context.latency.reset();
    if (latency) report_latency(*latency);
}

void LatencyReporter::announce() noexcept {
    dropped_.store(false);
    if (!unannounced_.load()) return;
    const HostLink& link = owner_.host_link;
    if (activating_.load()) {
        // A host without the extension reads the latency as it activates
        // the plug-in; for it the activation alone settles the change.
        unannounced_.store(false);
        if (link.host_latency && link.host_latency->changed) link.host_latency->changed(link.host);
    } else if (active_.load()) {
        // Still unannounced: the restart's activation tells the host.
        link.request_restart();
    }
    // Inactive: the next activation tells the host.
}

void LatencyReporter::after_drain() noexcept {
    if (dropped_.load()) announce();
}

}  // namespace qb
