#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/convert.h"
#include "base/pi.h"
#include "dsp/correlation_kernel.h"
#include "dsp/splice_shifter.h"

namespace qb {

namespace {

constexpr float LOWEST = -3.4028235e38f;

float clamp01(float x) { return std::fmin(std::fmax(x, 0.0f), 1.0f); }  // NaN gives 0

}  // namespace

CrossfadeGains crossfade_gains(float t, float rho) {
    const float c = 0.5f - 0.5f * std::cos(PI_F * t);
    const float s = std::sin(PI_F * t / 2.0f);
    const float k = std::cos(PI_F * t / 2.0f);
    return {s + (c - s) * rho, k + (1.0f - c - k) * rho};
}

// Window length L and placement offset of the search for the current mode and
// ratio. Studio weights a window ahead of each head with sin^2 (what the head
// is about to play, as long as a crossfade lasts); Live and Classic compare a
// flat window of what the head has just played.
std::uint64_t SpliceShifter::prepare_search_window(std::uint64_t& off) {
    std::uint64_t len = windowed_ncc ? std::max<std::uint64_t>(16, whole_part_u64(max_crossfade * ratio)) : ncc_length;
    len = std::min(len, ring_size());
    off = windowed_ncc ? 0 : len;
    if (len != search_window_length || windowed_ncc != search_window_shaped) {
        for (std::uint64_t i = 0; i < len; ++i) {
            if (windowed_ncc) {
                const float s = static_cast<float>(
                    std::sin((static_cast<double>(i) + 0.5) * PI / static_cast<double>(len)));
                search_window[i] = s * s;
            } else {
                search_window[i] = 1.0f;
            }
        }
        // The coarse stage samples every H-th weight over at least four
        // points; past the window those weights are zero.
        std::fill(search_window.begin() + static_cast<std::ptrdiff_t>(len), search_window.end(), 0.0f);
        search_window_length = len;
        search_window_shaped = windowed_ncc;
    }
    return len;
}

SpliceSearchResult SpliceShifter::find_splice_point(double cur, double lo, double hi) {
    SpliceSearchResult result;
    std::uint64_t off = 0;
    const std::uint64_t L = prepare_search_window(off);
    if (windowed_ncc) lo = std::max(lo, static_cast<double>(L + 1));

    const std::uint64_t wp = write_pos;
    const std::uint64_t H = decimation;
    const std::uint64_t ilo = whole_part_u64(std::ceil(lo));
    std::uint64_t ihi = whole_part_u64(std::floor(hi));
    // Windows may not start before the first sample or reach past the ring.
    ihi = std::min(ihi, ring_size() - 1);
    if (wp < off) return result;
    ihi = std::min(ihi, wp - off);
    if (ihi < ilo) return result;

    // Coarse stage on the decimated ring. Candidate j is decimated index E + j;
    // j = 0 is the longest delay.
    const std::uint64_t K = std::max<std::uint64_t>(4, L / H);
    const std::int64_t E = static_cast<std::int64_t>((wp - ihi - off + H - 1) / H);
    const std::int64_t F = std::min(static_cast<std::int64_t>((wp - ilo - off) / H),
                                    static_cast<std::int64_t>((wp - 1) / H) - static_cast<std::int64_t>(K) + 1);
    if (F < E) return result;
    const std::uint64_t M = static_cast<std::uint64_t>(F - E + 1);

    const std::uint64_t cur_i = round_half_away_u64(cur);
    const double r0d = std::round((static_cast<double>(wp) - static_cast<double>(cur_i) - static_cast<double>(off)) /
                                  static_cast<double>(H));
    const std::uint64_t r0 = static_cast<std::uint64_t>(static_cast<std::int64_t>(r0d));
    float e_ref = 0.0f;
    for (std::uint64_t j = 0; j < K; ++j) {
        const float v = decimated_ring[(r0 + j) & decimated_mask];
        const float w = search_window[j * H];
        search_reference[j] = v * w;
        e_ref += (v * v) * w;
    }
    if (e_ref < static_cast<float>(K) * 1e-10f) {
        result.delay = static_cast<double>(ilo);
        result.corr = 0.0f;
        result.status = SpliceStatus::Found;
        return result;
    }

    const std::uint64_t Eu = static_cast<std::uint64_t>(E);
    for (std::uint64_t i = 0; i + 1 < M + K; ++i) search_region[i] = decimated_ring[(Eu + i) & decimated_mask];

    // Coarse correlations go to the (not yet used) fine score scratch.
    float* dots = fine_scores.data();
    float* ens = fine_scores.data() + ring_size();
    correlate_many(search_reference.data(), search_window.data(), H, search_region.data(), K, M, dots, ens);
    // A longer delay must match better: the shortest delay of the range is
    // unbiased, the longest scaled by 1 - 0.08 (M - 1) / M.
    // Where no score is a number (a NaN in the history), the longest delay
    // would be a poor default: each forced splice would then jump back less
    // than the head drifts during its crossfade, and the head would creep up
    // to the end of the ring. The candidate nearest the target delay is kept
    // instead, and since nothing was matched it never counts as Found.
    const double target_j = std::round((static_cast<double>(wp - off) - target_delay) / static_cast<double>(H)) -
                            static_cast<double>(E);
    std::uint64_t winner = std::min(whole_part_u64(target_j), M - 1);
    bool scored = false;
    float best = LOWEST;
    const float mf = static_cast<float>(M);
    for (std::uint64_t j = 0; j < M; ++j) {
        const float en = ens[j] + 1e-12f;
        const float bias = 1.0f - 0.08f * static_cast<float>(M - 1 - j) / mf;
        const float base = dots[j] / std::sqrt(en);
        const float score = dots[j] > 0.0f ? base * bias : base / bias;
        if (score > best) {
            best = score;
            winner = j;
            scored = true;
        }
    }
    const bool interior = scored && winner != 0 && winner != M - 1;

    // Fine stage at full rate around the coarse winner.
    const std::uint64_t dc = wp - (Eu + winner) * H - off;
    const std::uint64_t lo_f = std::max(ilo, dc >= H ? dc - H : 0);
    const std::uint64_t hi_f = std::min(ihi, dc + H);

    e_ref = 0.0f;
    for (std::uint64_t i = 0; i < L; ++i) {
        const float v = mono_ring[(wp - cur_i - off + i) & ring_mask];
        const float w = search_window[i];
        search_reference[i] = w * v;
        e_ref += w * (v * v);
    }

    // As in the coarse stage, the target delay is kept when no score is a number.
    std::uint64_t best_d = std::max(lo_f, std::min(hi_f, round_half_away_u64(target_delay)));
    float best_dot = 0.0f;
    float best_en = 0.0f;
    if (lo_f <= hi_f) {
        const std::uint64_t count = hi_f - lo_f + 1;
        for (std::uint64_t i = 0; i < L + count - 1; ++i) search_region[i] = mono_ring[(wp - off - hi_f + i) & ring_mask];
        // Region offset m holds the window of delay hi_f - m.
        float* fdots = fine_scores.data() + ring_size();
        float* fens = fdots + count;
        correlate_many(search_reference.data(), search_window.data(), 1, search_region.data(), L, count, fdots, fens);
        best = LOWEST;
        for (std::uint64_t d = lo_f; d <= hi_f; ++d) {
            const std::uint64_t m = hi_f - d;
            const float score = fdots[m] / std::sqrt(fens[m] + 1e-12f);
            fine_scores[d - lo_f] = score;
            if (score > best) {
                best = score;
                best_d = d;
                best_dot = fdots[m];
                best_en = fens[m];
            }
        }
    }

    float delta = 0.0f;
    if (lo_f < best_d && best_d < hi_f) {
        const float y0 = fine_scores[best_d - 1 - lo_f];
        const float y1 = fine_scores[best_d - lo_f];
        const float y2 = fine_scores[best_d + 1 - lo_f];
        const float den = y0 - 2.0f * y1 + y2;
        if (std::fabs(den) > 1e-12f) delta = std::clamp(0.5f * (y0 - y2) / den, -0.5f, 0.5f);
    }

    // The new head keeps the fractional part of the old one.
    const double delay = static_cast<double>(best_d) + static_cast<double>(delta) + (cur - static_cast<double>(cur_i));
    result.delay = std::clamp(delay, lo, hi);
    result.corr = clamp01(best_dot / std::sqrt(e_ref * best_en + 1e-12f));
    result.status = interior ? SpliceStatus::Found : SpliceStatus::AtEdge;
    return result;
}

float SpliceShifter::normalized_xcorr(std::uint64_t n, double da, double db) const {
    if (n == 0) return 0.0f;
    const std::uint64_t off = windowed_ncc ? 0 : n;
    const std::uint64_t pa = write_pos - round_half_away_u64(da) - off;
    const std::uint64_t pb = write_pos - round_half_away_u64(db) - off;
    float ab = 0.0f;
    float aa = 0.0f;
    float bb = 0.0f;
    for (std::uint64_t i = 0; i < n; ++i) {
        const float a = mono_ring[(pa + i) & ring_mask];
        const float b = mono_ring[(pb + i) & ring_mask];
        ab += a * b;
        aa += a * a;
        bb += b * b;
    }
    return clamp01(ab / std::sqrt(aa * bb + 1e-12f));
}

void SpliceShifter::start_crossfade(double new_delay, float corr, float length) {
    delay_b = delay_a;
    delay_a = new_delay;
    splice_corr = corr;
    xfade_len = std::fmax(length, CROSSFADE_FLOOR);  // a NaN length gives the floor
    xfade_pos = 0.0f;
    crossfading = true;
    gain_a = 0.0f;
    gain_b = 1.0f;
}

}  // namespace qb
