#pragma once
// Parameter changes from the host (value and modulation events, in a process
// call or a parameter flush) and from the editor (gestures queued until the
// next process or flush call, then applied and reported to the host).
//
// The editor's changes, end to end. A frame takes the user's actions one at
// a time (platform/gui/interaction.h), so each control begins and ends each
// of its gestures once; the window's context (HostEditorContext) keeps one
// gesture per parameter open at a time and pushes its steps into the
// GestureQueue, which holds them first queued, then, when the main thread
// applies them for a host that does not flush, applied and merged per
// parameter until the host is told (gesture_queue.h). Every step:
//
// | step            | called from                                  | thread             | plug-in lock           |
// |-----------------|----------------------------------------------|--------------------|------------------------|
// | push            | queue_gesture_event (context's begin, value, | main (editor       | none (a full queue     |
// |                 | end; end_open_gestures on hide, close and a  | frame)             | first applies, as      |
// |                 | window whose drawing stopped)                |                    | below)                 |
// | overdue apply   | apply_unflushed_gestures, every timer tick,  | main               | around taking and      |
// |                 | once the oldest step waited FLUSH_WAIT       |                    | applying; the host is  |
// |                 |                                              |                    | marked and asked to    |
// |                 |                                              |                    | rescan after it        |
// | hide, destroy   | apply_queued_gestures, from gui.hide,        | main               | as overdue apply       |
// | apply           | gui.destroy and the offscreen window's close |                    |                        |
// | report          | report_applied_gestures, first in process    | audio, or flush's  | around the record; the |
// |                 | and flush, at time 0                         |                    | host's lists outside   |
// | pop             | flush_output_events, after each sub-block    | audio, or flush's  | one step a turn; the   |
// |                 | and in flush                                 |                    | host's list outside    |
// | host value      | handle_input_event: the host's own value     | audio, or flush's  | around the change; it  |
// |                 | overtakes an applied editor value not yet    |                    | posts after            |
// |                 | reported                                     |                    |                        |
// | state load      | drop_editor_values, from apply_state         | main, or audio at  | around the drop        |
// |                 |                                              | a process's end    |                        |
//
// Only push runs without the plug-in lock: the queue has one producer, the
// editor's frames. Everything else that takes from the queue or touches the
// applied record must hold the plug-in lock, a rule for its callers that the
// queue cannot check. Nothing holds the lock while calling the host.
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

// The same, whatever the time: when the editor's window hides or goes.
bool apply_queued_gestures(ClapWrapper& wrapper) noexcept;

// A state is being loaded: what the editor changed and the host has not heard
// of, applied or still queued, is dropped, so the loaded values stand on both
// sides; the host still hears the end of every gesture it heard begin. Takes
// the plug-in lock.
void drop_editor_values(ClapWrapper& wrapper) noexcept;

}  // namespace qb
