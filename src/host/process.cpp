// clap_plugin.process: one host block, split into sub-blocks at every
// parameter, modulation and transport event so that each change takes effect
// at its own sample, with the record run in place on the host's output
// channels under the plug-in lock once per sub-block.
#include <optional>

#include "host/block_buffers.h"
#include "host/callbacks.h"
#include "host/clap_wrapper.h"
#include "host/param_events.h"
#include "host/state.h"
#include "platform/framework/flush_to_zero.h"

namespace qb {
namespace {

bool splits_block(const clap_event_header_t& event) {
    if (event.space_id != CLAP_CORE_EVENT_SPACE_ID) return false;
    return event.type == CLAP_EVENT_PARAM_VALUE || event.type == CLAP_EVENT_PARAM_MOD ||
           event.type == CLAP_EVENT_TRANSPORT;
}

clap_process_status host_status(ProcessStatus status) {
    switch (status) {
        case ProcessStatus::Error: return CLAP_PROCESS_ERROR;
        case ProcessStatus::Normal: return CLAP_PROCESS_CONTINUE_IF_NOT_QUIET;
        case ProcessStatus::Tail:
        case ProcessStatus::KeepAlive: return CLAP_PROCESS_CONTINUE;
    }
    return CLAP_PROCESS_ERROR;
}

// A call that cannot be processed still carries the host's automation and
// the editor's queued changes: every event not applied yet is applied, and
// the gestures go out at the start of the sub-block that failed, so a host
// fault costs a block of audio but never a change.
clap_process_status refuse_block(ClapWrapper& w, const clap_input_events_t* in, std::uint32_t cursor,
                                 std::uint32_t event_count, const clap_event_transport_t** transport,
                                 const clap_output_events_t* out, std::uint32_t block_start) {
    for (; cursor < event_count; ++cursor)
        if (const clap_event_header_t* event = in->get(in, cursor)) handle_input_event(w, *event, transport);
    if (out != nullptr) flush_output_events(w, out, block_start);
    return CLAP_PROCESS_ERROR;
}

clap_process_status process_block(ClapWrapper& w, const clap_process_t& process) {
    fw::FlushToZeroScope ftz;

    const AudioLayout layout = w.stream.current_layout.load();
    const bool has_input = layout.main_input_channels > 0;
    const bool has_output = layout.main_output_channels > 0;
    const std::optional<StreamConfig> config = w.stream.stream_config.load();
    BlockBuffers& buffers = w.stream.block_buffers;
    // Judged once per call: a host whose buffers do not match the layout would
    // otherwise get its audio back untouched under a success answer. An empty
    // block touches no audio, whatever the host passes with it.
    const bool buffers_fit =
        process.frames_count == 0 ||
        check_host_buffers(process, layout.main_input_channels, static_cast<std::uint32_t>(buffers.slots.size())) ==
            HostBufferFit::Usable;

    const clap_input_events_t* in = process.in_events;
    const std::uint32_t event_count = (in != nullptr && in->size != nullptr && in->get != nullptr) ? in->size(in) : 0;
    const clap_output_events_t* out = process.out_events;
    const clap_event_transport_t* transport = process.transport;
    const std::uint32_t frames = process.frames_count;
    // What the main thread applied for the editor while the host was away
    // goes out before this call's own changes are taken, so both sides end
    // on the same values.
    report_applied_gestures(w, in, out);

    std::uint32_t cursor = 0;
    std::uint32_t block_start = 0;
    clap_process_status result = CLAP_PROCESS_CONTINUE_IF_NOT_QUIET;
    do {
        std::uint32_t block_end = frames;
        while (cursor < event_count) {
            const clap_event_header_t* event = in->get(in, cursor);
            // An event at or past the end of the block cannot end a
            // sub-block inside it; it is applied where the cursor reaches it,
            // which for a host that sorts its events is the last sub-block.
            if (event != nullptr && splits_block(*event) && event->time > block_start && event->time < frames) {
                block_end = event->time;
                break;
            }
            if (event != nullptr) handle_input_event(w, *event, &transport);
            ++cursor;
        }

        prepare_buffers(buffers, process, block_start, block_end - block_start, has_input, has_output);
        if (!config || !buffers_fit) return refuse_block(w, in, cursor, event_count, &transport, out, block_start);

        ProcessStatus status = ProcessStatus::Normal;
        if (buffers.ready()) {
            BlockContext context{&w.latency, transport};
            std::lock_guard<std::mutex> lock(w.plugin_lock);
            // A layout chosen after the last activation does not match the
            // engines' channel count until the next one.
            status = buffers.slots.size() == w.plugin->configured_channels()
                         ? w.plugin->process(buffers.channels(), buffers.frames, context)
                         : ProcessStatus::Error;
            w.stream.last_process_status.store(LastProcessStatus{status, 0});
        }
        if (status == ProcessStatus::Error)
            return refuse_block(w, in, cursor, event_count, &transport, out, block_start);
        result = host_status(status);

        if (out != nullptr) flush_output_events(w, out, block_start);
        block_start = block_end;
    } while (block_start < frames);

    // A state the editor side is handing over is applied here, between
    // blocks, with flush-to-zero still on.
    take_state_from_editor(w);
    return result;
}

}  // namespace

clap_process_status CLAP_ABI clap_process(const clap_plugin_t* plugin, const clap_process_t* process) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (w == nullptr || process == nullptr) return CLAP_PROCESS_ERROR;
    return guarded(static_cast<clap_process_status>(CLAP_PROCESS_ERROR), [&] { return process_block(*w, *process); });
}

}  // namespace qb
