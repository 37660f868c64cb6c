#pragma once
// The CLAP ids of the eight parameters as a host addresses them, written out
// as numbers so that a change to how they are derived from the text ids
// shows in every test that sends or reads one.
#include "platform/clap/clap.h"

namespace qb::testsupport {

inline constexpr clap_id DROP_ID = 3092207;
inline constexpr clap_id MODE_ID = 3357091;
inline constexpr clap_id ENGAGED_ID = 543396131;
inline constexpr clap_id MIX_ID = 108124;
inline constexpr clap_id FORMANT_ID = 1470039715;
inline constexpr clap_id INPUT_ID = 100358090;
inline constexpr clap_id FINE_ID = 3143098;
inline constexpr clap_id LOW_CUT_ID = 356813527;
inline constexpr clap_id ALL_IDS[8] = {DROP_ID, MODE_ID, ENGAGED_ID, MIX_ID, FORMANT_ID, INPUT_ID, FINE_ID, LOW_CUT_ID};

}  // namespace qb::testsupport
