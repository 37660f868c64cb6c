#pragma once
// Applying a saved state to a running instance, from whichever thread loads
// it: the host's main thread (clap_plugin_state.load), the editor's caller,
// or the audio thread at the end of a process call.
#include "host/prepared_state.h"
#include "host/saved_state.h"

namespace qb {

class ClapWrapper;

// Sets the parameters from a parsed state (the editor keeps its one size,
// whatever size the state holds); once the instance has been activated,
// rebuilds the engines for the new values and exchanges them in under the
// plug-in lock, with the plug-in reset, and reports a changed latency. Posts
// AllValuesChanged. True unless memory ran out while the engines were built;
// the instance is then as it was.
// Must not be called with the plug-in lock held.
bool apply_state(ClapWrapper& wrapper, SavedState state) noexcept;

// The allocating half of a load: once the instance has been activated,
// builds the engines for the stream settings in force and the values the
// state will leave. Engines that already fit those settings are kept.
void prepare_state(ClapWrapper& wrapper, PreparedState& prepared);

// Whether the prepared engines fit the stream settings in force now.
bool fits_running_stream(const ClapWrapper& wrapper, const PreparedState& prepared) noexcept;

// The other half, which allocates and frees nothing: values, the engine
// exchange under the plug-in lock and the tasks. The old engines are left in
// `prepared`. Engines that do not fit the running stream are not installed;
// the values then reach the engines through the mode fade.
void apply_prepared_state(ClapWrapper& wrapper, PreparedState& prepared) noexcept;

// The load behind the editor context: applied at once when the plug-in is not
// processing, otherwise handed to the audio thread, which applies it at the
// end of its next process call. Either way the host is asked to rescan values.
void set_state_from_editor(ClapWrapper& wrapper, SavedState state);

// Audio side of that hand-over, for the end of clap_plugin.process, after the
// plug-in lock of the last sub-block has been released (the exchange takes it
// itself). Does nothing unless the editor side is offering a state right now,
// prepared for the stream in force.
void take_state_from_editor(ClapWrapper& wrapper) noexcept;

}  // namespace qb
