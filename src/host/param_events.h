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
// retargets the parameter's smoother and is posted as a main-thread task.
void set_parameter_from_host(ClapWrapper& wrapper, std::uint32_t clap_id, ParamChange kind, double value) noexcept;

// Applies one host input event. Transport events replace *transport when a
// slot is given; events of other spaces and kinds are ignored.
void handle_input_event(ClapWrapper& wrapper, const clap_event_header_t& event,
                        const clap_event_transport_t** transport) noexcept;

// Queues an editor gesture step and asks the host to flush (also when the
// queue had no room). False when the step was dropped.
bool queue_gesture_event(ClapWrapper& wrapper, const ParamGestureEvent& event) noexcept;

// Applies the queued gestures and reports them to the host as live events at
// this time. A list without its push function counts as no list: the gestures
// then stay queued.
void flush_output_events(ClapWrapper& wrapper, const clap_output_events_t* out, std::uint32_t time) noexcept;

// How long queued gestures wait for the host's flush before the main thread
// applies them itself: about two editor frames.
inline constexpr std::chrono::milliseconds FLUSH_WAIT{30};

// Main thread, once per editor frame: when the oldest gesture the host has not
// taken was queued FLUSH_WAIT or more before `now`, applies every queued value
// not applied yet, under the plug-in lock and as a flush would, so the editor,
// the values the host reads and a saved state show it. The events stay queued
// and reach the host at its next flush or process, which does not apply them
// again. True when something was applied.
bool apply_unflushed_gestures(ClapWrapper& wrapper, std::chrono::steady_clock::time_point now) noexcept;

}  // namespace qb
