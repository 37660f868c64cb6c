#include "host/block_buffers.h"

#include <algorithm>
#include <cstring>

namespace qb {

namespace {

// The first port's 32-bit channel array, or null when the host offers none.
float* const* first_port_channels(const clap_audio_buffer_t* ports, std::uint32_t count, std::uint32_t& channels) {
    channels = 0;
    if (count == 0 || ports == nullptr || ports[0].data32 == nullptr) return nullptr;
    channels = ports[0].channel_count;
    return ports[0].data32;
}

bool all_present(float* const* channels, std::uint32_t n) {
    for (std::uint32_t k = 0; k < n; ++k)
        if (channels[k] == nullptr) return false;
    return true;
}

}  // namespace

bool BlockBuffers::ready() const {
    if (slots.empty() || frames == 0) return false;
    return std::none_of(slots.begin(), slots.end(), [](const float* s) { return s == nullptr; });
}

HostBufferFit check_host_buffers(const clap_process_t& process, std::uint32_t layout_inputs,
                                 std::uint32_t layout_outputs) {
    if (layout_outputs == 0) return HostBufferFit::Unusable;
    std::uint32_t outs = 0;
    float* const* out = first_port_channels(process.audio_outputs, process.audio_outputs_count, outs);
    // Fewer channels would leave the record short of a channel, more would
    // leave host channels that nothing writes: either way the block cannot be
    // processed as the host expects.
    if (out == nullptr || outs != layout_outputs || !all_present(out, outs)) return HostBufferFit::Unusable;
    if (layout_inputs > 0 && process.audio_inputs_count > 0 && process.audio_inputs != nullptr) {
        const clap_audio_buffer_t& port = process.audio_inputs[0];
        // Input channels offered only in 64 bits cannot be read.
        if (port.data32 == nullptr && port.channel_count > 0) return HostBufferFit::Unusable;
        if (port.data32 != nullptr && !all_present(port.data32, std::min(port.channel_count, layout_outputs)))
            return HostBufferFit::Unusable;
    }
    return HostBufferFit::Usable;
}

void prepare_buffers(BlockBuffers& buffers, const clap_process_t& process, std::uint32_t start, std::uint32_t length,
                     bool has_main_input, bool has_main_output) {
    std::uint32_t outs = 0;
    std::uint32_t ins = 0;
    float* const* out =
        has_main_output ? first_port_channels(process.audio_outputs, process.audio_outputs_count, outs) : nullptr;
    float* const* in =
        has_main_input ? first_port_channels(process.audio_inputs, process.audio_inputs_count, ins) : nullptr;

    buffers.frames = length;
    const auto slot_count = static_cast<std::uint32_t>(buffers.slots.size());
    std::fill(buffers.slots.begin(), buffers.slots.end(), nullptr);
    if (out == nullptr) return;

    const std::uint32_t used = std::min(outs, slot_count);
    for (std::uint32_t k = 0; k < used; ++k) buffers.slots[k] = out[k] == nullptr ? nullptr : out[k] + start;
    if (in == nullptr) return;  // processed as the host left the outputs

    const std::uint32_t fed = std::min(ins, slot_count);
    for (std::uint32_t k = 0; k < fed; ++k) {
        float* dst = buffers.slots[k];
        if (dst == nullptr || in[k] == nullptr) continue;
        const float* src = in[k] + start;
        // In-place hosts pass the same storage both ways; nothing to copy then.
        if (src != dst && length > 0) std::memmove(dst, src, static_cast<std::size_t>(length) * sizeof(float));
    }
    if (ins < outs) {
        for (std::uint32_t k = ins; k < slot_count; ++k)
            if (buffers.slots[k] != nullptr && length > 0)
                std::memset(buffers.slots[k], 0, static_cast<std::size_t>(length) * sizeof(float));
    }
}

}  // namespace qb
