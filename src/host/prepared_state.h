#pragma once
// A parsed state made ready to apply. All of a load that allocates
// (building the engines for the running stream) is done by the thread that
// loads; applying it then only stores values and exchanges engines, so it
// holds the plug-in lock for the exchange alone and may even run on the
// audio thread. The engines it replaced come back in it, to be freed where
// it was made.
#include <memory>

#include "host/saved_state.h"
#include "lib/engine_configuration.h"

namespace qb {

struct PreparedState {
    SavedState state;
    // Built for the audio configuration and stream settings of the last
    // activation, with the state's values; null before the first activation.
    std::unique_ptr<EngineConfiguration> engines;
};

}  // namespace qb
