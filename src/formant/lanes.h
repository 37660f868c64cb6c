#pragma once
#include <cstdint>

#if defined(__SSE__)
#include <immintrin.h>
#endif

namespace qb {

// Four single-precision lanes. Arithmetic on them is lane by lane, with the
// rounding of four separate scalar operations, so a filter run on lanes gives
// each lane exactly what it would give alone; only the instructions are
// shared.
using Lanes4 = float __attribute__((vector_size(16)));

inline Lanes4 broadcast(float v) { return Lanes4{v, v, v, v}; }

// v in the shape of `like`: itself for a float, in every lane for Lanes4, so
// one template serves a single filter and several side by side.
inline float splat(float v, float /*like*/) { return v; }
inline Lanes4 splat(float v, Lanes4 /*like*/) { return broadcast(v); }

// What a comparison of lanes gives: all bits set where it holds, else 0.
using LaneMask = std::int32_t __attribute__((vector_size(16)));

// True when a comparison holds in any lane.
inline bool any_lane(LaneMask m) {
#if defined(__SSE__)
    return _mm_movemask_ps(__builtin_bit_cast(__m128, m)) != 0;
#else
    return (m[0] | m[1] | m[2] | m[3]) != 0;
#endif
}

}  // namespace qb
