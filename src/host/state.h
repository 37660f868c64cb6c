#pragma once
// Applying a saved state to a running instance, from whichever thread loads
// it: the host's main thread (clap_plugin_state.load), the editor's caller,
// or the audio thread at the end of a process call.
#include "host/saved_state.h"

namespace qb {

class ClapWrapper;

// Sets the parameters and the editor size from a parsed state; once the
// instance has been activated, re-runs initialize and the plug-in reset under
// the plug-in lock and reports a changed latency. Posts AllValuesChanged and,
// with the editor open, asks the host to fit the window. Always true.
// Must not be called with the plug-in lock held.
bool apply_state(ClapWrapper& wrapper, const SavedState& state) noexcept;

// The load behind the editor context: applied at once when the plug-in is not
// processing, otherwise handed to the audio thread, which applies it at the
// end of its next process call. Either way the host is asked to rescan values.
void set_state_from_editor(ClapWrapper& wrapper, SavedState state);

// Audio side of that hand-over, for the end of clap_plugin.process, after the
// plug-in lock of the last sub-block has been released (apply_state takes it
// itself). Does nothing unless the editor side is offering a state right now.
void take_state_from_editor(ClapWrapper& wrapper) noexcept;

}  // namespace qb
