#pragma once
// Both pitch engines built for one stream, away from the plug-in lock.
//
// Building them allocates the rings and plans the FFTs, several hundred
// microseconds at 48 kHz; a state load that did that under the lock would
// hold the audio thread back for as long and drop audio. So the loading
// thread builds a configuration (sized, set to a mode and cleared, exactly as
// the running record would be after initialize and the reset), and the record
// only exchanges its engines for the new ones under the lock. Afterwards the
// configuration holds the engines it replaced, which go when it goes, on the
// thread that built it.
#include <cstdint>
#include <memory>

#include "base/engine_mode.h"
#include "dsp/splice_shifter.h"
#include "lib/down_tuner_params.h"
#include "lib/stream_types.h"
#include "vocoder/phase_vocoder.h"

namespace qb {

// The engine a `mode` index names; an index out of range plays as Studio.
EngineMode engine_mode_of(std::int32_t index);

// The formant correction target for a mode: Live never corrects formants,
// whatever the switch says.
float formant_gain(EngineMode mode, bool formant_on);

// The engine side of a mode switch: re-times the splice shifter and, for HQ,
// clears the vocoder.
void switch_engines(SpliceShifter& shifter, PhaseVocoder& vocoder, EngineMode mode);

// Sets both engines' formant correction target (and primes the shifter).
void aim_formant(SpliceShifter& shifter, PhaseVocoder& vocoder, float gain);

struct EngineConfiguration {
    SpliceShifter shifter;
    PhaseVocoder vocoder;
    // What the engines were built for.
    AudioLayout layout;
    StreamConfig config;
    std::uint32_t channels = 2;
    EngineMode mode = EngineMode::Classic;
    float formant_target = 0.0f;

    // Engines for the layout's channel count and the stream's sample rate,
    // switched to the mode and aimed at the formant setting of `values`, and
    // cleared. Reads nothing but parameter values, so it needs no lock.
    static std::unique_ptr<EngineConfiguration> make(const AudioLayout& layout, const StreamConfig& config,
                                                     const DownTunerParams& values);

    bool built_for(const AudioLayout& l, const StreamConfig& c) const { return l == layout && c == config; }
};

}  // namespace qb
