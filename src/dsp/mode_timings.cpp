/*
 * Holds a fixed table of splice timings for each engine mode, written in milliseconds, and turns
 * one column into sample counts for a given rate. column_for picks the column, and mode_timings
 * converts each duration through ms_to_samples while copying flags, thresholds and the exponent
 * unchanged. longest_reach scans every column so buffers can be sized for any mode at that rate.
 * The columns are constants, so the results depend only on the mode and the rate.
 */
#include "dsp/mode_timings.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "base/convert.h"

namespace qb {

float ms_to_samples(float ms, float sample_rate) {
    // Keep the two single-precision steps in this order, because regrouping them can change the
    // low bits of the result. For example, 12.5 ms at 48000 Hz gives 600 samples.
    const float coeff = ms * 0.001f;
    return coeff * sample_rate;
}

namespace {

// One column of the timing table as it is written down: durations in
// milliseconds, turned into samples for a rate by mode_timings.
struct TimingColumn {
    bool latency_compensated;
    float target_delay_ms;
    // Live and Classic give their shortest delay in samples, not as a duration.
    std::optional<float> min_delay_ms;
    // Read only when min_delay_ms is empty, so Studio's 0.0 here is never used.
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
    // Dimensionless and copied unscaled, so unlike the fields around it, it does not depend on the
    // sample rate.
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

// Studio hides a 12.5 ms latency behind host compensation and can afford long,
// carefully chosen splices; Live and Classic run three samples behind the input.
constexpr TimingColumn STUDIO{
    .latency_compensated = true,
    .target_delay_ms = 12.5f,
    .min_delay_ms = 11.5f,
    .min_delay_samples = 0.0,
    .max_delay_ms = 60.0f,
    .min_jump_ms = 2.5f,
    .splice_check_period_ms = 1.0f,
    .ncc_length_ms = 10.0f,
    .pre_roll_ms = 4.0f,
    .jump_tolerance_ms = 1.0f,
    .onset_hold_ms = 2.0f,
    .search_margin_ms = 6.0f,
    .search_span_ms = 6.0f,
    .corr_threshold = 0.98f,
    .threshold_exponent = 8,
    .min_crossfade_ms = 24.0f,
    .max_crossfade_ms = 24.0f,
    .onset_crossfade_ms = 3.0f,
    .onset_min_corr = 0.8f,
    .windowed_ncc = true,
    .sinc_interp = true,
    .onset_splicing = true,
    .uses_formant_latency = true,
};

// Live's smaller max_delay and crossfades, compared with Studio, keep its reach short: 20 + 12 +
// 35 = 67 ms.
constexpr TimingColumn LIVE{
    .latency_compensated = false,
    .target_delay_ms = 0.0f,
    .min_delay_ms = std::nullopt,
    .min_delay_samples = 3.0,
    .max_delay_ms = 35.0f,
    .min_jump_ms = 2.5f,
    .splice_check_period_ms = 1.0f,
    .ncc_length_ms = 20.0f,
    .pre_roll_ms = 1.5f,
    .jump_tolerance_ms = 1.0f,
    .onset_hold_ms = 2.0f,
    .search_margin_ms = 6.0f,
    .search_span_ms = 6.0f,
    .corr_threshold = 0.98f,
    .threshold_exponent = 2,
    .min_crossfade_ms = 3.0f,
    .max_crossfade_ms = 12.0f,
    .onset_crossfade_ms = 1.5f,
    .onset_min_corr = 0.8f,
    .windowed_ncc = false,
    .sinc_interp = false,
    .onset_splicing = true,
    .uses_formant_latency = false,
};

// Classic never splices by correlation alone: its threshold cannot be met, so
// only a head at max_delay forces a splice.
constexpr TimingColumn CLASSIC{
    .latency_compensated = false,
    .target_delay_ms = 0.0f,
    .min_delay_ms = std::nullopt,
    .min_delay_samples = 3.0,
    .max_delay_ms = 30.0f,
    .min_jump_ms = 15.0f,
    .splice_check_period_ms = 1.0f,
    .ncc_length_ms = 15.0f,
    .pre_roll_ms = 1.5f,
    .jump_tolerance_ms = 1.0f,
    .onset_hold_ms = 2.0f,
    .search_margin_ms = 6.0f,
    .search_span_ms = 6.0f,
    .corr_threshold = std::numeric_limits<float>::infinity(),
    .threshold_exponent = 2,
    .min_crossfade_ms = 15.0f,
    .max_crossfade_ms = 15.0f,
    .onset_crossfade_ms = 1.5f,
    .onset_min_corr = 0.8f,
    .windowed_ncc = false,
    .sinc_interp = false,
    .onset_splicing = false,
    .uses_formant_latency = false,
};

// Live and Classic get their own columns. Studio and HQ both fall through to the Studio column, as
// does any value the switch does not list.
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

// Each column's reach is its window, crossfade and delay summed. Studio gives 10 + 24 + 60 = 94
// ms, Live 67 ms and Classic 15 + 15 + 30 = 60 ms, so at 48 kHz the result is Studio's 4512
// samples.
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
    // Used only for splice_check_period and ncc_length, the two counts kept as integers. For
    // example, 1 ms at 44100 Hz is 44.1 samples before whole_part_u64.
    const auto u64 = [&](float ms) { return whole_part_u64(ms_to_samples(ms, sample_rate)); };
    const auto f32 = [&](float ms) { return ms_to_samples(ms, sample_rate); };
    // min_delay is a converted duration only for Studio, where 11.5 ms becomes 552.00006 at 48
    // kHz. Live and Classic take a flat 3 samples at every rate. Crossfade lengths stay float, and
    // the other durations widen to double after the float conversion.
    return {
        .latency_compensated = c.latency_compensated,
        .target_delay = f64(c.target_delay_ms),
        .min_delay = c.min_delay_ms ? f64(*c.min_delay_ms) : c.min_delay_samples,
        .max_delay = f64(c.max_delay_ms),
        .min_jump = f64(c.min_jump_ms),
        .splice_check_period = u64(c.splice_check_period_ms),
        .ncc_length = u64(c.ncc_length_ms),
        .pre_roll = f64(c.pre_roll_ms),
        .jump_tolerance = f64(c.jump_tolerance_ms),
        .onset_hold = f64(c.onset_hold_ms),
        .search_margin = f64(c.search_margin_ms),
        .search_span = f64(c.search_span_ms),
        .corr_threshold = c.corr_threshold,
        .threshold_exponent = c.threshold_exponent,
        .min_crossfade = f32(c.min_crossfade_ms),
        .max_crossfade = f32(c.max_crossfade_ms),
        .onset_crossfade = f32(c.onset_crossfade_ms),
        .onset_min_corr = c.onset_min_corr,
        .windowed_ncc = c.windowed_ncc,
        .sinc_interp = c.sinc_interp,
        .onset_splicing = c.onset_splicing,
        .uses_formant_latency = c.uses_formant_latency,
    };
}

}  // namespace qb
