// The small extensions whose answers are fixed or read from one field of the
// instance: latency, tail, render and remote controls.
#include <limits>

#include "host/callbacks.h"
#include "host/clap_wrapper.h"

namespace qb {
namespace {

// Answers 0 when no instance is behind the record.
uint32_t CLAP_ABI latency_get(const clap_plugin_t* plugin) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    return w ? w->latency.current_latency() : 0u;
}

// Answers from the status the last process call stored, so it reflects the most recent block.
uint32_t CLAP_ABI tail_get(const clap_plugin_t* plugin) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w) return 0;
    const LastProcessStatus status = w->stream.last_process_status.load();
    switch (status.kind) {
        case ProcessStatus::Tail: return status.tail_samples;
        // UINT32_MAX is at least INT32_MAX, which CLAP reads as an endless tail.
        case ProcessStatus::KeepAlive: return std::numeric_limits<std::uint32_t>::max();
        case ProcessStatus::Normal:
        // A normal or failed block reports no tail.
        case ProcessStatus::Error: break;
    }
    return 0;
}

// Always false: nothing here demands realtime rendering.
bool CLAP_ABI render_has_hard_realtime_requirement(const clap_plugin_t*) noexcept { return false; }

// Any mode is accepted and true is answered; a mode other than offline is stored as realtime.
bool CLAP_ABI render_set(const clap_plugin_t* plugin, clap_plugin_render_mode mode) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w) return false;
    // Only the next activation reads this; the audio path never does.
    const ProcessMode stored = mode == CLAP_RENDER_OFFLINE ? ProcessMode::Offline : ProcessMode::Realtime;
    w->stream.process_mode.store(static_cast<std::uint8_t>(stored));
    return true;
}

// The pages are fixed at creation, so the count never changes while the host reads it.
uint32_t CLAP_ABI remote_controls_count(const clap_plugin_t* plugin) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    return w ? static_cast<std::uint32_t>(w->remote_control_pages.size()) : 0u;
}

bool CLAP_ABI remote_controls_get(const clap_plugin_t* plugin, std::uint32_t index,
                                  clap_remote_controls_page_t* page) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    // An index past the end, a null page or no instance answers false and writes nothing.
    if (!w || !page || index >= w->remote_control_pages.size()) return false;
    *page = w->remote_control_pages[index];
    return true;
}

// Static constexpr tables, so the addresses handed out below stay valid while the library is
// loaded.
constexpr clap_plugin_latency_t LATENCY_TABLE = {latency_get};
constexpr clap_plugin_tail_t TAIL_TABLE = {tail_get};
constexpr clap_plugin_render_t RENDER_TABLE = {render_has_hard_realtime_requirement, render_set};
constexpr clap_plugin_remote_controls_t REMOTE_CONTROLS_TABLE = {remote_controls_count, remote_controls_get};

}  // namespace

const clap_plugin_latency_t* latency_table() noexcept { return &LATENCY_TABLE; }
const clap_plugin_tail_t* tail_table() noexcept { return &TAIL_TABLE; }
const clap_plugin_render_t* render_table() noexcept { return &RENDER_TABLE; }
const clap_plugin_remote_controls_t* remote_controls_table() noexcept { return &REMOTE_CONTROLS_TABLE; }

}  // namespace qb
