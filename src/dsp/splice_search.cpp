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

// count values of a power-of-two ring from position pos on, in at most two
// straight copies.
void copy_from_ring(const std::vector<float>& ring, std::uint64_t mask, std::uint64_t pos, std::uint64_t count,
                    float* dst) {
    const std::uint64_t at = pos & mask;
    const std::uint64_t first = std::min(count, mask + 1 - at);
    std::copy_n(ring.data() + at, first, dst);
    std::copy_n(ring.data(), count - first, dst + first);
}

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
                const float s =
                    static_cast<float>(std::sin((static_cast<double>(i) + 0.5) * PI / static_cast<double>(len)));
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
        // Energies summed with the old weights no longer hold.
        coarse_energy.forget();
        fine_energy.forget();
    }
    return len;
}

void SpliceShifter::window_energies(WindowEnergyCache& cache, std::uint64_t first, std::uint64_t oldest,
                                    const float* region, std::uint64_t len, std::uint64_t stride, std::uint64_t count,
                                    float* energy) {
    std::uint64_t j = 0;
    while (j < count) {
        if (cache.find(first + j, oldest, energy[j])) {
            ++j;
            continue;
        }
        // A run of windows not known yet, summed side by side.
        std::uint64_t end = j + 1;
        float known = 0.0f;
        while (end < count && !cache.find(first + end, oldest, known)) ++end;
        energies_many(search_window.data(), stride, region + j, len, end - j, energy + j);
        for (std::uint64_t q = j; q < end; ++q) cache.keep(first + q, oldest, energy[q]);
        j = end;
    }
}

SpliceSearchResult SpliceShifter::find_splice_point(double cur, double lo, double hi, bool only_interior) {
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
    // The oldest decimated value the ring still holds.
    const std::uint64_t newest_decimated = (wp - 1) / H;
    const std::uint64_t oldest_decimated =
        newest_decimated + 1 > decimated_ring.size() ? newest_decimated + 1 - decimated_ring.size() : 0;
    // The candidates' region, then the reference's values, in one scratch.
    const std::uint64_t Eu = static_cast<std::uint64_t>(E);
    float* const region = search_region.data();
    float* const raw_ref = search_raw_reference.data();
    copy_from_ring(decimated_ring, decimated_mask, Eu, M + K - 1, region);
    copy_from_ring(decimated_ring, decimated_mask, r0, K, raw_ref);
    for (std::uint64_t j = 0; j < K; ++j) search_reference[j] = raw_ref[j] * search_window[j * H];
    // The reference's energy is that of the window that starts at r0, which
    // is remembered only once all of it has been written.
    float e_ref = 0.0f;
    const bool coarse_ref_written = r0 + K - 1 <= newest_decimated;
    if (!coarse_ref_written || !coarse_energy.find(r0, oldest_decimated, e_ref)) {
        for (std::uint64_t j = 0; j < K; ++j) {
            const float v = raw_ref[j];
            e_ref += (v * v) * search_window[j * H];
        }
        if (coarse_ref_written) coarse_energy.keep(r0, oldest_decimated, e_ref);
    }
    if (e_ref < static_cast<float>(K) * 1e-10f) {
        result.delay = static_cast<double>(ilo);
        result.corr = 0.0f;
        result.status = SpliceStatus::Found;
        return result;
    }

    // Coarse correlations go to the (not yet used) fine score scratch.
    float* dots = fine_scores.data();
    float* ens = fine_scores.data() + ring_size();
    dots_many(search_reference.data(), region, K, M, dots);
    window_energies(coarse_energy, Eu, oldest_decimated, region, K, H, M, ens);
    // Scored in place of the dots.
    float* const scores = dots;
    score_coarse_candidates(dots, ens, M, scores);
    // A longer delay must match better: the shortest delay of the range is
    // unbiased, the longest scaled by 1 - 0.08 (M - 1) / M.
    // Where no score is a number (a NaN in the history), the longest delay
    // would be a poor default: each forced splice would then jump back less
    // than the head drifts during its crossfade, and the head would creep up
    // to the end of the ring. The candidate nearest the target delay is kept
    // instead, and since nothing was matched it never counts as Found.
    const double target_j =
        std::round((static_cast<double>(wp - off) - target_delay) / static_cast<double>(H)) - static_cast<double>(E);
    std::uint64_t winner = std::min(whole_part_u64(target_j), M - 1);
    bool scored = false;
    float best = LOWEST;
    for (std::uint64_t j = 0; j < M; ++j) {
        if (scores[j] > best) {
            best = scores[j];
            winner = j;
            scored = true;
        }
    }
    const bool interior = scored && winner != 0 && winner != M - 1;
    // A caller that can only use an interior result has no use for the fine
    // stage, the larger part of the work, at the edge.
    if (only_interior && !interior) {
        result.status = SpliceStatus::AtEdge;
        return result;
    }

    // Fine stage at full rate around the coarse winner.
    const std::uint64_t dc = wp - (Eu + winner) * H - off;
    const std::uint64_t lo_f = std::max(ilo, dc >= H ? dc - H : 0);
    const std::uint64_t hi_f = std::min(ihi, dc + H);

    // The oldest sample the ring still holds.
    const std::uint64_t oldest = wp > ring_size() ? wp - ring_size() : 0;
    const std::uint64_t ref_pos = wp - cur_i - off;
    const bool fine_ref_written = ref_pos + L <= wp;
    float* const fine_raw_ref = search_raw_reference.data();
    copy_from_ring(mono_ring, ring_mask, ref_pos, L, fine_raw_ref);
    for (std::uint64_t i = 0; i < L; ++i) search_reference[i] = search_window[i] * fine_raw_ref[i];
    e_ref = 0.0f;
    const bool ref_known = fine_ref_written && fine_energy.find(ref_pos, oldest, e_ref);

    // As in the coarse stage, the target delay is kept when no score is a number.
    std::uint64_t best_d = std::max(lo_f, std::min(hi_f, round_half_away_u64(target_delay)));
    float best_dot = 0.0f;
    float best_en = 0.0f;
    if (lo_f <= hi_f) {
        const std::uint64_t count = hi_f - lo_f + 1;
        const std::uint64_t region_pos = wp - off - hi_f;
        copy_from_ring(mono_ring, ring_mask, region_pos, L + count - 1, region);
        // Region offset m holds the window of delay hi_f - m.
        float* fdots = fine_scores.data() + ring_size();
        float* fens = fdots + count;
        // The fine windows rarely start where an earlier search's did, and
        // their few chains leave room for the energies (and the reference's,
        // where not known) in the same pass as the dots.
        dots_and_energies(search_reference.data(), region, L, count, fdots, fens, search_window.data(), !windowed_ncc,
                          fine_raw_ref, ref_known ? nullptr : &e_ref);
        if (!ref_known && fine_ref_written) fine_energy.keep(ref_pos, oldest, e_ref);
        for (std::uint64_t m = 0; m < count; ++m) fine_energy.keep(region_pos + m, oldest, fens[m]);
        float* const by_offset = fens + count;
        score_fine_candidates(fdots, fens, count, by_offset);
        best = LOWEST;
        for (std::uint64_t d = lo_f; d <= hi_f; ++d) {
            const std::uint64_t m = hi_f - d;
            const float score = by_offset[m];
            fine_scores[d - lo_f] = score;
            if (score > best) {
                best = score;
                best_d = d;
                best_dot = fdots[m];
                best_en = fens[m];
            }
        }
    }
    // (Without candidates e_ref stays unsummed: the correlation below is 0
    // whatever it is.)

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
