#pragma once
// What the instance knows about the audio stream: the selected layout, the
// settings of the last activation, the per-block channel views and the
// processing flags. The cells and flags are atomic, so any thread reads them
// whole; the block buffers belong to one process call at a time and are
// replaced only by activation, which CLAP never runs alongside processing.
#include <atomic>
#include <cstdint>

#include "host/atomic_cell.h"
#include "host/block_buffers.h"
#include "lib/stream_types.h"

namespace qb {

// The status of the last processed sub-block, as clap_plugin_tail.get reads it.
struct LastProcessStatus {
    ProcessStatus kind = ProcessStatus::Normal;
    std::uint32_t tail_samples = 0;
};

struct StreamState {
    // The audio configuration chosen through the audio-ports-config
    // extension (main thread); activation sizes the engines for it.
    AtomicCell<AudioLayout> current_layout;
    // Present once an activation succeeded; kept after deactivation.
    OptionalCell<StreamConfig> stream_config;
    // Written by activation, used by the audio thread.
    BlockBuffers block_buffers;
    // Written by the audio thread, read by clap_plugin_tail.get.
    AtomicCell<LastProcessStatus> last_process_status;
    // Between start_processing and stop_processing (audio thread); read by
    // the editor's state hand-over.
    std::atomic<bool> processing{false};
    // Set through clap_plugin_render; only the next activation reads it.
    std::atomic<std::uint8_t> process_mode{static_cast<std::uint8_t>(ProcessMode::Realtime)};
};

}  // namespace qb
