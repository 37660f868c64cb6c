#pragma once
// Shared set-up of the host tests: the plug-in library, loaded once for the
// test program through clap_entry, and the CLAP ids the tests address.
#include <gtest/gtest.h>

#include "host/test_host.h"
#include "support/param_ids.h"

namespace qb::testhost {

inline PluginLibrary& library() {
    static PluginLibrary lib(QB_PLUGIN_PATH);
    return lib;
}

using testsupport::ALL_IDS;
using testsupport::DROP_ID;
using testsupport::ENGAGED_ID;
using testsupport::FINE_ID;
using testsupport::FORMANT_ID;
using testsupport::INPUT_ID;
using testsupport::LOW_CUT_ID;
using testsupport::MIX_ID;
using testsupport::MODE_ID;

// Host values of the mode parameter (its index).
inline constexpr double MODE_STUDIO = 0.0;
inline constexpr double MODE_LIVE = 1.0;
inline constexpr double MODE_CLASSIC = 2.0;

}  // namespace qb::testhost
