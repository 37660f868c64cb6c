#include "dsp/mode_timings.h"

#include <algorithm>
#include <limits>

#include "base/convert.h"

namespace qb {

float ms_to_samples(float ms, float sample_rate) {
    const float coeff = ms * 0.001f;
    return coeff * sample_rate;
}

namespace {

// One column of the timing table, in milliseconds where a duration.
struct TimingColumn {
    bool latency_compensated;
    float target_delay_ms;
    float min_delay_ms;        // < 0: min_delay_samples is used instead
    double min_delay_samples;
    float max_delay_ms;
    float min_jump_ms;
    float splice_check_period_ms;
    float ncc_length_ms;
    float pre_roll_ms;
    float jump_tolerance_ms;
    float onset_hold_ms;
    float search_margin_ms;
    float search_span_ms;
    float corr_threshold;
    std::uint32_t threshold_exponent;
    float min_crossfade_ms;
    float max_crossfade_ms;
    float onset_crossfade_ms;
    float onset_min_corr;
    bool windowed_ncc;
    bool sinc_interp;
    bool onset_splicing;
    bool uses_formant_latency;
};

constexpr float INF = std::numeric_limits<float>::infinity();

// Studio hides a 12.5 ms latency behind host compensation and can afford long,
// carefully chosen splices; Live and Classic run three samples behind the input.
constexpr TimingColumn STUDIO{true, 12.5f, 11.5f, 0.0, 60.0f, 2.5f, 1.0f, 10.0f, 4.0f, 1.0f, 2.0f,
                              6.0f, 6.0f, 0.98f, 8, 24.0f, 24.0f, 3.0f, 0.8f, true, true, true, true};
constexpr TimingColumn LIVE{false, 0.0f, -1.0f, 3.0, 35.0f, 2.5f, 1.0f, 20.0f, 1.5f, 1.0f, 2.0f,
                            6.0f, 6.0f, 0.98f, 2, 3.0f, 12.0f, 1.5f, 0.8f, false, false, true, false};
constexpr TimingColumn CLASSIC{false, 0.0f, -1.0f, 3.0, 30.0f, 15.0f, 1.0f, 15.0f, 1.5f, 1.0f, 2.0f,
                               6.0f, 6.0f, INF, 2, 15.0f, 15.0f, 1.5f, 0.8f, false, false, false, false};

const TimingColumn& column_for(EngineMode mode) {
    switch (mode) {
        case EngineMode::Live: return LIVE;
        case EngineMode::Classic: return CLASSIC;
        case EngineMode::Studio:
        case EngineMode::HQ: break;
    }
    return STUDIO;
}

}  // namespace

double longest_reach(float sample_rate) {
    const auto f64 = [&](float ms) { return static_cast<double>(ms_to_samples(ms, sample_rate)); };
    double longest = 0.0;
    for (const TimingColumn* c : {&STUDIO, &LIVE, &CLASSIC}) {
        longest = std::max(longest, f64(c->ncc_length_ms) + f64(c->max_crossfade_ms) + f64(c->max_delay_ms));
    }
    return longest;
}

ModeTimings mode_timings(EngineMode mode, float sample_rate) {
    const TimingColumn& c = column_for(mode);
    const auto f64 = [&](float ms) { return static_cast<double>(ms_to_samples(ms, sample_rate)); };
    const auto u64 = [&](float ms) { return whole_part_u64(ms_to_samples(ms, sample_rate)); };
    const auto f32 = [&](float ms) { return ms_to_samples(ms, sample_rate); };
    ModeTimings t{};
    t.latency_compensated = c.latency_compensated;
    t.target_delay = f64(c.target_delay_ms);
    t.min_delay = c.min_delay_ms < 0.0f ? c.min_delay_samples : f64(c.min_delay_ms);
    t.max_delay = f64(c.max_delay_ms);
    t.min_jump = f64(c.min_jump_ms);
    t.splice_check_period = u64(c.splice_check_period_ms);
    t.ncc_length = u64(c.ncc_length_ms);
    t.pre_roll = f64(c.pre_roll_ms);
    t.jump_tolerance = f64(c.jump_tolerance_ms);
    t.onset_hold = f64(c.onset_hold_ms);
    t.search_margin = f64(c.search_margin_ms);
    t.search_span = f64(c.search_span_ms);
    t.corr_threshold = c.corr_threshold;
    t.threshold_exponent = c.threshold_exponent;
    t.min_crossfade = f32(c.min_crossfade_ms);
    t.max_crossfade = f32(c.max_crossfade_ms);
    t.onset_crossfade = f32(c.onset_crossfade_ms);
    t.onset_min_corr = c.onset_min_corr;
    t.windowed_ncc = c.windowed_ncc;
    t.sinc_interp = c.sinc_interp;
    t.onset_splicing = c.onset_splicing;
    t.uses_formant_latency = c.uses_formant_latency;
    return t;
}

}  // namespace qb
