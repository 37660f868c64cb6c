#pragma once
// Parameter changes from the host (value and modulation events, in a process
// call or a parameter flush) and from the editor (gestures queued until the
// next process or flush call, then applied and reported to the host).
#include <chrono>
#include <cstdint>

#include "host/gesture_event.h"
#include "platform/clap/clap.h"

namespace qb {

class ClapWrapper;

enum class ParamChange : std::uint8_t { Value, Modulation };

// Applies a value or modulation offset on the host's scale to the parameter
// with this CLAP id; unknown ids, NaN and infinities change nothing. A change
// retargets the parameter's smoother and is posted as a main-thread task. Takes
// the plug-in lock for the change alone and posts after releasing it.
void set_parameter_from_host(ClapWrapper& wrapper, std::uint32_t clap_id, ParamChange kind, double value) noexcept;

// Applies one host input event as above. Transport events replace *transport
// when a slot is given; events of other spaces and kinds are ignored.
void handle_input_event(ClapWrapper& wrapper, const clap_event_header_t& event,
                        const clap_event_transport_t** transport) noexcept;

// Queues an editor gesture step and asks the host to flush. A full queue is
// first emptied by applying what it holds, as when the host keeps no pace, so
// no step is ever dropped; false only if the step still found no room.
bool queue_gesture_event(ClapWrapper& wrapper, const ParamGestureEvent& event) noexcept;

// Reports to the host what the main thread applied and it has not heard of
// yet, at time 0, before a process call or a flush handles the host's own
// events. A value that the host sets again in `in` is not reported: the
// host's is the one that stands.
void report_applied_gestures(ClapWrapper& wrapper, const clap_input_events_t* in,
                             const clap_output_events_t* out) noexcept;

// Reports what the main thread applied (as above), then applies the queued
// gestures and reports them to the host as live events at this time. A list
// without its push function counts as no list: everything then waits.
void flush_output_events(ClapWrapper& wrapper, const clap_output_events_t* out, std::uint32_t time) noexcept;

// How long queued gestures wait for the host's flush before the main thread
// applies them itself: about two editor frames.
inline constexpr std::chrono::milliseconds FLUSH_WAIT{30};

// Main thread, once per editor frame: when the oldest gesture the host has not
// taken was queued FLUSH_WAIT or more before `now`, takes everything queued,
// applies it under the plug-in lock and keeps it for the host's next flush or
// process, so the editor, the values the host reads and a saved state show
// it. The host is told its state changed once for each burst of such changes.
// True when something was applied.
bool apply_unflushed_gestures(ClapWrapper& wrapper, std::chrono::steady_clock::time_point now) noexcept;

// The same, whatever the time: when the editor's window goes.
bool apply_queued_gestures(ClapWrapper& wrapper) noexcept;

}  // namespace qb
