#pragma once
// The per-instance channel views handed to the plug-in record for one
// sub-block. Made at activation for the layout, so a process call only points
// them into the host's buffers and never allocates; they own no samples.
#include <cstdint>
#include <span>
#include <vector>

#include "lib/stream_types.h"
#include "platform/clap/clap.h"

namespace qb {

struct BlockBuffers {
    BlockBuffers() = default;
    // One output slot per main output channel of the layout.
    BlockBuffers(std::uint32_t output_channels, std::uint32_t max_block_size)
        : slots(output_channels, nullptr), max_block_size(max_block_size) {}

    // For a layout: one slot per main output channel, none without an output.
    static BlockBuffers make(const AudioLayout& layout, std::uint32_t max_block_size) {
        return BlockBuffers(layout.main_output_channels, max_block_size);
    }

    // Start of each slot's view into a host output channel; null when empty.
    std::vector<float*> slots;
    std::uint32_t frames = 0;  // sample count of the current sub-block
    std::uint32_t max_block_size = 0;

    std::span<float* const> channels() const { return {slots.data(), slots.size()}; }
    // Whether every slot shows a host channel and the sub-block has samples.
    bool ready() const;
};

// What the host's buffers of one process call offer the plug-in's layout.
enum class HostBufferFit : std::uint8_t {
    Usable,    // the first output port holds exactly the layout's channels
    Unusable,  // missing, 64-bit only, the wrong channel count or null channels
};

// Whether the host's first output (and, when the layout takes input, first
// input) port can be processed for a layout with these channel counts.
HostBufferFit check_host_buffers(const clap_process_t& process, std::uint32_t layout_inputs,
                                 std::uint32_t layout_outputs);

// Points the slots at [start, start + length) of the host's output channels
// and, where the host passes separate input buffers, copies the input into
// them; output channels that no input channel feeds are zeroed.
void prepare_buffers(BlockBuffers& buffers, const clap_process_t& process, std::uint32_t start, std::uint32_t length,
                     bool has_main_input, bool has_main_output);

}  // namespace qb
