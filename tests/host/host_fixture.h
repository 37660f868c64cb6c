#pragma once
// Shared set-up of the host tests: the plug-in library, loaded once for the
// test program through clap_entry, and the CLAP ids the tests address.
#include <gtest/gtest.h>

#include "host/test_host.h"

namespace qb::testhost {

inline PluginLibrary& library() {
    static PluginLibrary lib(QB_PLUGIN_PATH);
    return lib;
}

inline constexpr clap_id MODE_ID = 3357091;
inline constexpr clap_id MIX_ID = 108124;

// Host values of the mode parameter (its index).
inline constexpr double MODE_STUDIO = 0.0;
inline constexpr double MODE_LIVE = 1.0;
inline constexpr double MODE_CLASSIC = 2.0;

}  // namespace qb::testhost
