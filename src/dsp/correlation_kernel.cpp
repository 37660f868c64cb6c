#include "dsp/correlation_kernel.h"

namespace qb {

namespace {

// Eight lanes; without AVX the compiler splits each operation in two SSE
// halves, which is still exact lane by lane.
typedef float Lanes __attribute__((vector_size(32)));
constexpr std::size_t LANES = 8;

template <std::size_t NV>
[[gnu::always_inline]] inline void correlate_block(const float* ref, const float* wt, std::size_t stride, const float* region,
                     std::size_t len, float* dot, float* en) {
    Lanes d[NV];
    Lanes e[NV];
    for (std::size_t v = 0; v < NV; ++v) {
        d[v] = Lanes{};
        e[v] = Lanes{};
    }
    for (std::size_t k = 0; k < len; ++k) {
        const float rk = ref[k];
        const float wk = wt[k * stride];
        for (std::size_t v = 0; v < NV; ++v) {
            Lanes x;
            std::memcpy(&x, region + k + v * LANES, sizeof x);
            d[v] += rk * x;
            e[v] += wk * (x * x);
        }
    }
    std::memcpy(dot, d, sizeof d);
    std::memcpy(en, e, sizeof e);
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

QB_CORRELATE_CLONES
void correlate_many(const float* ref, const float* wt, std::size_t stride, const float* region,
                    std::size_t len, std::size_t count, float* dot, float* en) {
    std::size_t c = 0;
    for (; c + 4 * LANES <= count; c += 4 * LANES) correlate_block<4>(ref, wt, stride, region + c, len, dot + c, en + c);
    for (; c + LANES <= count; c += LANES) correlate_block<1>(ref, wt, stride, region + c, len, dot + c, en + c);
    for (; c < count; ++c) correlate_one(ref, wt, stride, region + c, len, dot[c], en[c]);
}

}  // namespace qb
