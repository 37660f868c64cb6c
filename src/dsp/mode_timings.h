#pragma once
#include <cstdint>

#include "base/engine_mode.h"

namespace qb {

// The per-mode timing set of the splice shifter, already converted to samples
// for one sample rate. Studio and HQ share a set: in HQ the shifter runs
// unheard, and keeping its timings avoids a formant-path restart on the way
// between the two.
struct ModeTimings {
    bool latency_compensated;
    double target_delay;
    double min_delay;
    double max_delay;
    double min_jump;
    std::uint64_t splice_check_period;
    std::uint64_t ncc_length;
    double pre_roll;
    double jump_tolerance;
    double onset_hold;
    double search_margin;
    double search_span;
    float corr_threshold;
    std::uint32_t threshold_exponent;
    float min_crossfade;
    float max_crossfade;
    float onset_crossfade;
    float onset_min_corr;
    bool windowed_ncc;
    bool sinc_interp;
    bool onset_splicing;
    bool uses_formant_latency;  // the whitening path delays by half an LPC frame
};

// A duration in milliseconds as samples at `sample_rate`. The coefficient is
// ms x 0.001 in single precision, then times the rate in single precision, so
// the figures come out as 552.00006 rather than 552 at 48 kHz for 11.5 ms.
float ms_to_samples(float ms, float sample_rate);

ModeTimings mode_timings(EngineMode mode, float sample_rate);

// The most samples that any mode looks back from a read head: its comparison
// window, its longest crossfade and its longest delay together. The rings are
// sized from it.
double longest_reach(float sample_rate);

}  // namespace qb
