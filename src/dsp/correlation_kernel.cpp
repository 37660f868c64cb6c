#include "dsp/correlation_kernel.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE__)
#include <immintrin.h>
#endif

namespace qb {

namespace {

// Eight lanes; without AVX the compiler splits each operation in two SSE
// halves, which is still exact lane by lane.
typedef float Lanes __attribute__((vector_size(32)));
constexpr std::size_t LANES = 8;

// NV vectors of candidates at once: enough independent sums to keep the
// adder busy while each one waits for its previous step.
template <std::size_t NV>
[[gnu::always_inline]] inline void dot_block(const float* ref, const float* region, std::size_t len, float* dot) {
    Lanes d[NV];
    for (std::size_t v = 0; v < NV; ++v) d[v] = Lanes{};
    for (std::size_t k = 0; k < len; ++k) {
        const float rk = ref[k];
        for (std::size_t v = 0; v < NV; ++v) {
            Lanes x;
            std::memcpy(&x, region + k + v * LANES, sizeof x);
            d[v] += rk * x;
        }
    }
    std::memcpy(dot, d, sizeof d);
}

template <std::size_t NV>
[[gnu::always_inline]] inline void energy_block(const float* wt, std::size_t stride, const float* region,
                                                std::size_t len, float* en) {
    Lanes e[NV];
    for (std::size_t v = 0; v < NV; ++v) e[v] = Lanes{};
    for (std::size_t k = 0; k < len; ++k) {
        const float wk = wt[k * stride];
        for (std::size_t v = 0; v < NV; ++v) {
            Lanes x;
            std::memcpy(&x, region + k + v * LANES, sizeof x);
            e[v] += wk * (x * x);
        }
    }
    std::memcpy(en, e, sizeof e);
}

// Dots and weighted energies of the same NV vectors of candidates in one pass:
// each sample of the region is loaded once for both, and the two sets of
// chains (and the side window's) wait for their adders side by side. With
// unit weights, w * (x * x) is x * x to the bit, so the multiply is skipped.
template <std::size_t NV, bool UNIT, bool WITH_SIDE>
[[gnu::always_inline]] inline void dot_energy_block(const float* ref, const float* region, std::size_t len, float* dot,
                                                    float* en, const float* wt, const float* side_v, float* side) {
    Lanes d[NV];
    Lanes e[NV];
    for (std::size_t v = 0; v < NV; ++v) d[v] = e[v] = Lanes{};
    float s = 0.0f;
    for (std::size_t k = 0; k < len; ++k) {
        const float rk = ref[k];
        const float wk = UNIT ? 1.0f : wt[k];
        for (std::size_t v = 0; v < NV; ++v) {
            Lanes x;
            std::memcpy(&x, region + k + v * LANES, sizeof x);
            d[v] += rk * x;
            if constexpr (UNIT) {
                e[v] += x * x;
            } else {
                e[v] += wk * (x * x);
            }
        }
        if constexpr (WITH_SIDE) {
            if constexpr (UNIT) {
                s += side_v[k] * side_v[k];
            } else {
                s += wk * (side_v[k] * side_v[k]);
            }
        }
    }
    std::memcpy(dot, d, sizeof d);
    std::memcpy(en, e, sizeof e);
    if constexpr (WITH_SIDE) *side = s;
}

}  // namespace

// Where the loader can pick a variant per processor, an AVX2 copy runs the
// eight lanes in one instruction. Contraction stays off in every copy, so all
// variants give the same bits.
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && !defined(__clang__)
#define QB_CORRELATE_CLONES [[gnu::target_clones("avx2", "default")]]
#else
#define QB_CORRELATE_CLONES
#endif

// Up to 8 vectors of candidates in one pass; the last vector of a short
// group computes lanes past `count` that are thrown away.
template <class Block>
[[gnu::always_inline]] inline void in_groups(std::size_t count, float* out, Block&& block) {
    float spill[8 * LANES];
    for (std::size_t c = 0; c < count; c += 8 * LANES) {
        const std::size_t n = count - c < 8 * LANES ? count - c : 8 * LANES;
        const std::size_t nv = (n + LANES - 1) / LANES;
        float* const dst = n == 8 * LANES ? out + c : spill;
        switch (nv) {
            case 1: block(std::integral_constant<std::size_t, 1>{}, c, dst); break;
            case 2: block(std::integral_constant<std::size_t, 2>{}, c, dst); break;
            case 3: block(std::integral_constant<std::size_t, 3>{}, c, dst); break;
            case 4: block(std::integral_constant<std::size_t, 4>{}, c, dst); break;
            case 5: block(std::integral_constant<std::size_t, 5>{}, c, dst); break;
            case 6: block(std::integral_constant<std::size_t, 6>{}, c, dst); break;
            case 7: block(std::integral_constant<std::size_t, 7>{}, c, dst); break;
            default: block(std::integral_constant<std::size_t, 8>{}, c, dst); break;
        }
        if (dst == spill) std::memcpy(out + c, spill, n * sizeof(float));
    }
}

QB_CORRELATE_CLONES
void dots_many(const float* ref, const float* region, std::size_t len, std::size_t count, float* dot) {
    in_groups(count, dot, [&](auto nv, std::size_t c, float* dst) [[gnu::always_inline]] {
        dot_block<decltype(nv)::value>(ref, region + c, len, dst);
    });
}

QB_CORRELATE_CLONES
void energies_many(const float* wt, std::size_t stride, const float* region, std::size_t len, std::size_t count,
                   float* en) {
    in_groups(count, en, [&](auto nv, std::size_t c, float* dst) [[gnu::always_inline]] {
        energy_block<decltype(nv)::value>(wt, stride, region + c, len, dst);
    });
}

// Groups of up to four vectors: eight chains in flight are enough, and a
// short fine range wastes fewer lanes than in groups of eight.
template <bool UNIT, bool WITH_SIDE>
[[gnu::always_inline]] inline void dots_and_energies_impl(const float* ref, const float* region, std::size_t len,
                                                          std::size_t count, float* dot, float* en, const float* wt,
                                                          const float* side_v, float* side) {
    constexpr std::size_t GROUP = 4 * LANES;
    float spill_d[GROUP];
    float spill_e[GROUP];
    bool first = true;
    for (std::size_t c = 0; c < count; c += GROUP) {
        const std::size_t n = count - c < GROUP ? count - c : GROUP;
        const bool whole = n == GROUP;
        float* const dd = whole ? dot + c : spill_d;
        float* const de = whole ? en + c : spill_e;
        const float* const r = region + c;
        const bool with_side = WITH_SIDE && first;
        first = false;
        auto run = [&](auto nv) [[gnu::always_inline]] {
            if (with_side) {
                dot_energy_block<decltype(nv)::value, UNIT, true>(ref, r, len, dd, de, wt, side_v, side);
            } else {
                dot_energy_block<decltype(nv)::value, UNIT, false>(ref, r, len, dd, de, wt, side_v, side);
            }
        };
        switch ((n + LANES - 1) / LANES) {
            case 1: run(std::integral_constant<std::size_t, 1>{}); break;
            case 2: run(std::integral_constant<std::size_t, 2>{}); break;
            case 3: run(std::integral_constant<std::size_t, 3>{}); break;
            default: run(std::integral_constant<std::size_t, 4>{}); break;
        }
        if (!whole) {
            std::memcpy(dot + c, spill_d, n * sizeof(float));
            std::memcpy(en + c, spill_e, n * sizeof(float));
        }
    }
    if (WITH_SIDE && count == 0) {
        float s = 0.0f;
        for (std::size_t k = 0; k < len; ++k) s += wt[k] * (side_v[k] * side_v[k]);
        *side = s;
    }
}

QB_CORRELATE_CLONES
void dots_and_energies(const float* ref, const float* region, std::size_t len, std::size_t count, float* dot, float* en,
                       const float* wt, bool unit_weights, const float* side_v, float* side) {
    if (unit_weights) {
        if (side != nullptr) {
            dots_and_energies_impl<true, true>(ref, region, len, count, dot, en, wt, side_v, side);
        } else {
            dots_and_energies_impl<true, false>(ref, region, len, count, dot, en, wt, side_v, side);
        }
    } else if (side != nullptr) {
        dots_and_energies_impl<false, true>(ref, region, len, count, dot, en, wt, side_v, side);
    } else {
        dots_and_energies_impl<false, false>(ref, region, len, count, dot, en, wt, side_v, side);
    }
}

namespace {

typedef float Lanes4 __attribute__((vector_size(16)));
typedef std::int32_t Counts4 __attribute__((vector_size(16)));

// Square roots of four lanes, each rounded as the scalar root is. The
// library's scalar root may set errno, which keeps the compiler from
// vectorising it.
inline Lanes4 sqrt4(Lanes4 v) {
#if defined(__SSE__)
    return reinterpret_cast<Lanes4>(_mm_sqrt_ps(reinterpret_cast<__m128>(v)));
#else
    return Lanes4{__builtin_sqrtf(v[0]), __builtin_sqrtf(v[1]), __builtin_sqrtf(v[2]), __builtin_sqrtf(v[3])};
#endif
}

}  // namespace

QB_CORRELATE_CLONES
void score_coarse_candidates(const float* dot, const float* en, std::size_t m, float* score) {
    const float mf = static_cast<float>(m);
    std::size_t j = 0;
    // Four at a time where the distance m - 1 - j converts exactly from 32
    // bits (below 2^24), lane by lane the operations of the loop below.
    if (m < (std::size_t{1} << 24)) {
        const auto last = static_cast<std::int32_t>(m) - 1;
        for (; j + 4 <= m; j += 4) {
            const auto i = static_cast<std::int32_t>(j);
            const Counts4 back = {last - i, last - i - 1, last - i - 2, last - i - 3};
            const Lanes4 bias = 1.0f - 0.08f * __builtin_convertvector(back, Lanes4) / mf;
            Lanes4 d;
            Lanes4 e;
            std::memcpy(&d, dot + j, sizeof d);
            std::memcpy(&e, en + j, sizeof e);
            const Lanes4 base = d / sqrt4(e + 1e-12f);
            const Lanes4 out = d > 0.0f ? base * bias : base / bias;
            std::memcpy(score + j, &out, sizeof out);
        }
    }
    for (; j < m; ++j) {
        const float bias = 1.0f - 0.08f * static_cast<float>(m - 1 - j) / mf;
        const float base = dot[j] / __builtin_sqrtf(en[j] + 1e-12f);
        score[j] = dot[j] > 0.0f ? base * bias : base / bias;
    }
}

QB_CORRELATE_CLONES
void score_fine_candidates(const float* dot, const float* en, std::size_t m, float* score) {
    for (std::size_t j = 0; j < m; ++j) score[j] = dot[j] / __builtin_sqrtf(en[j] + 1e-12f);
}

}  // namespace qb
