#include "vocoder/bin_math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// The four-lane vectors below are passed by value only between helpers that
// are always inlined, so the compiler's note that 32-byte vectors are passed
// differently with and without AVX concerns no call that exists.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace qb {

namespace {

typedef double D4 __attribute__((vector_size(32)));
typedef float F4 __attribute__((vector_size(16)));
typedef std::int64_t I4 __attribute__((vector_size(32)));

#define QB_INLINE [[gnu::always_inline]] inline

QB_INLINE D4 widen(F4 v) { return __builtin_convertvector(v, D4); }
QB_INLINE F4 narrow(D4 v) { return __builtin_convertvector(v, F4); }
QB_INLINE D4 splat(double v) { return D4{v, v, v, v}; }
// Copies rather than std::bit_cast: the undefined-behaviour checker of this
// compiler reports a bit_cast of a vector as a load through a null pointer.
QB_INLINE I4 bits(D4 v) {
    I4 r;
    std::memcpy(&r, &v, sizeof r);
    return r;
}
QB_INLINE D4 from_bits(I4 v) {
    D4 r;
    std::memcpy(&r, &v, sizeof r);
    return r;
}
QB_INLINE D4 abs4(D4 v) { return from_bits(bits(v) & std::int64_t{0x7fffffffffffffff}); }
QB_INLINE D4 sqrt4(D4 v) {
    D4 r;
    for (int i = 0; i < 4; ++i) r[i] = __builtin_sqrt(v[i]);
    return r;
}
QB_INLINE F4 load4(const float* p) {
    F4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
QB_INLINE void store4(float* p, F4 v) { std::memcpy(p, &v, sizeof v); }
// Every lane within lo ... hi (NaN is not).
QB_INLINE bool within(F4 v, float lo, float hi) {
    bool in = true;
    for (int i = 0; i < 4; ++i) in = in && v[i] >= lo && v[i] <= hi;
    return in;
}
QB_INLINE bool all_finite(F4 v) {
    const F4 z = v - v;  // NaN where v is infinite or NaN
    return z[0] == 0.0f && z[1] == 0.0f && z[2] == 0.0f && z[3] == 0.0f;
}

// Adding 1.5 x 2^52 rounds a double below 2^51 in magnitude to the nearest
// whole number, which then stands in the low bits of the sum.
constexpr double ROUNDER = 6755399441055744.0;

// Taylor coefficients, highest order last.
struct Series {
    // atan(u) = u (1 - u^2/3 + u^4/5 - ...), to u^13: for |u| <= tan(pi/32)
    // the first term left out is below 1e-16.
    double atan[7];
    // sin(r) = r (1 - r^2/3! + ...), to r^15, and cos(r) = 1 - r^2/2! + ...,
    // to r^16: for |r| <= pi/4 what is left out is below 1e-16.
    double sin[8];
    double cos[9];
    // e^r to r^13: for |r| <= ln(2)/2 what is left out is below 1e-17.
    double exp[14];
    // ln(m) = 2 s (1 + s^2/3 + s^4/5 + ...), s = (m - 1)/(m + 1), to s^17:
    // for m within sqrt(1/2) ... sqrt(2) what is left out is below 4e-16.
    double log[9];
};

constexpr Series make_series() {
    Series s{};
    for (int k = 0; k < 7; ++k) s.atan[k] = (k % 2 == 0 ? 1.0 : -1.0) / (2 * k + 1);
    double f = 1.0;  // (2k + 1)! and (2k)! in turn
    for (int k = 0; k < 9; ++k) {
        if (k > 0) f *= static_cast<double>(2 * k - 1) * static_cast<double>(2 * k);
        s.cos[k] = (k % 2 == 0 ? 1.0 : -1.0) / f;
        if (k < 8) s.sin[k] = (k % 2 == 0 ? 1.0 : -1.0) / (f * static_cast<double>(2 * k + 1));
    }
    double g = 1.0;
    for (int k = 0; k < 14; ++k) {
        if (k > 0) g *= k;
        s.exp[k] = 1.0 / g;
    }
    for (int k = 0; k < 9; ++k) s.log[k] = 1.0 / (2 * k + 1);
    return s;
}
constexpr Series SERIES = make_series();

template <std::size_t N>
QB_INLINE D4 horner(const double (&c)[N], D4 z) {
    D4 p = splat(c[N - 1]);
    for (std::size_t k = N - 1; k-- > 0;) p = p * z + c[k];
    return p;
}

constexpr double PI_D = 3.141592653589793;
constexpr double HALF_PI = 1.5707963267948966;

// atan(t) for 0 <= t <= 1 is a + atan(u) with u = (t - tan a)/(1 + t tan a),
// a the multiple of pi/16 nearest atan(t): then |u| <= tan(pi/32). Below
// tan(pi/32), a = 0 and u = t, so small angles lose nothing to cancellation.
struct AtanCentre {
    double from;  // tan of the interval's lower end
    double tan_a;
    double a;
};
constexpr AtanCentre ATAN_CENTRES[4] = {{0.09849140335716425, 0.198912367379658, 0.19634954084936207},
                                        {0.3033466836073424, 0.41421356237309503, 0.39269908169872414},
                                        {0.5345111359507916, 0.6681786379192989, 0.5890486225480862},
                                        {0.8206787908286602, 1.0, 0.7853981633974483}};

QB_INLINE void polar4(F4 re, F4 im, F4& mag, F4& phase) {
    const D4 x = widen(re);
    const D4 y = widen(im);
    // Both squares are exact in double precision; the sum and the root round
    // once each.
    mag = narrow(sqrt4(x * x + y * y));

    // The angle of (|x|, |y|) from t, the smaller over the larger, whose atan
    // lies within 0 ... pi/4, then moved into its quadrant.
    const D4 ax = abs4(x);
    const D4 ay = abs4(y);
    const I4 steep = ay > ax;
    const D4 num = steep ? ax : ay;
    const D4 den = steep ? ay : ax;
    D4 tan_a = splat(0.0);
    D4 a = splat(0.0);
    for (const AtanCentre& c : ATAN_CENTRES) {
        const I4 above = num > den * c.from;
        tan_a = above ? splat(c.tan_a) : tan_a;
        a = above ? splat(c.a) : a;
    }
    // u = (t - tan a)/(1 + t tan a) with t = num/den, in one division; 0
    // where both are 0.
    const D4 lower = den + num * tan_a;
    const D4 u = (num - den * tan_a) / (lower == 0.0 ? splat(1.0) : lower);
    a += u * horner(SERIES.atan, u * u);
    a = steep ? HALF_PI - a : a;
    // The signs, zeros included: atan2(+-0, -0) is +-pi.
    a = bits(x) < 0 ? PI_D - a : a;
    a = bits(y) < 0 ? -a : a;
    phase = narrow(a);
}

QB_INLINE void cos_sin4(F4 angle, F4& c, F4& s) {
    // Quadrant q and remainder r = x - q pi/2, with pi/2 split in two whose
    // first has so few bits that q times it is exact.
    constexpr double TWO_OVER_PI = 0.6366197723675814;
    constexpr double HALF_PI_HIGH = 1.57079632673412561417e+00;
    constexpr double HALF_PI_LOW = 6.07710050650619224932e-11;
    const D4 x = widen(angle);
    const D4 shifted = x * TWO_OVER_PI + ROUNDER;
    const D4 k = shifted - ROUNDER;
    const I4 q = bits(shifted) - bits(splat(ROUNDER));
    const D4 r = (x - k * HALF_PI_HIGH) - k * HALF_PI_LOW;
    const D4 z = r * r;
    const D4 sr = r * horner(SERIES.sin, z);
    const D4 cr = horner(SERIES.cos, z);
    const I4 odd = (q & 1) != 0;
    const D4 s0 = odd ? cr : sr;
    const D4 c0 = odd ? sr : cr;
    // sin is negative in quadrants 2 and 3, cos in quadrants 1 and 2.
    s = narrow((q & 2) != 0 ? -s0 : s0);
    c = narrow(((q + 1) & 2) != 0 ? -c0 : c0);
}

QB_INLINE F4 exp4(F4 v) {
    // e^x = 2^k e^r with r = x - k ln 2, ln 2 split in two as above.
    constexpr double INV_LN2 = 1.4426950408889634;
    constexpr double LN2_HIGH = 6.93147180369123816490e-01;
    constexpr double LN2_LOW = 1.90821492927058770002e-10;
    const D4 x = widen(v);
    const D4 shifted = x * INV_LN2 + ROUNDER;
    const D4 k = shifted - ROUNDER;
    const I4 ki = bits(shifted) - bits(splat(ROUNDER));
    const D4 r = (x - k * LN2_HIGH) - k * LN2_LOW;
    const D4 scale = from_bits((ki + 1023) << 52);
    return narrow(horner(SERIES.exp, r) * scale);
}

QB_INLINE F4 log4(F4 v) {
    // x = 2^e m with m within sqrt(1/2) ... sqrt(2); every positive float,
    // subnormals included, is a normal double.
    constexpr double LN2 = 0.6931471805599453;
    constexpr double SQRT2 = 1.4142135623730951;
    constexpr std::int64_t MANTISSA = 0x000fffffffffffff;
    constexpr std::int64_t ONE = 0x3ff0000000000000;
    constexpr std::int64_t TWO_52 = 0x4330000000000000;  // 2^52: its low bits hold a small integer
    const I4 b = bits(widen(v));
    D4 m = from_bits((b & MANTISSA) | ONE);
    D4 e = from_bits((b >> 52) | TWO_52) - (4503599627370496.0 + 1023.0);
    const I4 high = m > SQRT2;
    m = high ? m * 0.5 : m;
    e = high ? e + 1.0 : e;
    const D4 s = (m - 1.0) / (m + 1.0);
    return narrow(e * LN2 + (s + s) * horner(SERIES.log, s * s));
}

QB_INLINE F4 load_lanes(const float* p, std::size_t count, float pad) {
    F4 v = {pad, pad, pad, pad};
    for (std::size_t i = 0; i < count; ++i) v[i] = p[i];
    return v;
}

QB_INLINE void store_lanes(float* p, F4 v, std::size_t count) {
    if (count == 4) {
        store4(p, v);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) p[i] = v[i];
}

// One group of up to four values: the group functions below are inlined
// into every processor variant.
QB_INLINE void polar_group(const Complex* in, std::size_t count, float* mag, float* phase) {
    F4 re{}, im{};
    if (count == 4) {
        const F4 a = load4(&in[0].re);
        const F4 b = load4(&in[2].re);
        re = __builtin_shufflevector(a, b, 0, 2, 4, 6);
        im = __builtin_shufflevector(a, b, 1, 3, 5, 7);
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            re[i] = in[i].re;
            im[i] = in[i].im;
        }
    }
    if (!all_finite(re) || !all_finite(im)) {
        for (std::size_t i = 0; i < count; ++i) {
            mag[i] = std::hypot(re[i], im[i]);
            phase[i] = std::atan2(im[i], re[i]);
        }
        return;
    }
    F4 m, p;
    polar4(re, im, m, p);
    store_lanes(mag, m, count);
    store_lanes(phase, p, count);
}

QB_INLINE void cos_sin_group(const float* angle, std::size_t count, float* c, float* s) {
    const F4 x = load_lanes(angle, count, 0.0f);
    // Beyond this bound the split pi/2 no longer gives an exact product;
    // a frame's phases stay within a few pi.
    if (!within(x, -1e5f, 1e5f)) {
        for (std::size_t i = 0; i < count; ++i) {
            c[i] = std::cos(x[i]);
            s[i] = std::sin(x[i]);
        }
        return;
    }
    F4 cv, sv;
    cos_sin4(x, cv, sv);
    store_lanes(c, cv, count);
    store_lanes(s, sv, count);
}

QB_INLINE void exp_group(const float* x, std::size_t count, float* y) {
    const F4 v = load_lanes(x, count, 0.0f);
    // Past +-100 the result is infinite or zero in single precision.
    if (!within(v, -100.0f, 100.0f)) {
        for (std::size_t i = 0; i < count; ++i) y[i] = std::exp(v[i]);
        return;
    }
    store_lanes(y, exp4(v), count);
}

QB_INLINE void log_group(const float* x, std::size_t count, float* y) {
    const F4 v = load_lanes(x, count, 1.0f);
    if (!within(v, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max())) {
        for (std::size_t i = 0; i < count; ++i) y[i] = std::log(v[i]);
        return;
    }
    store_lanes(y, log4(v), count);
}

}  // namespace

// Where the loader can pick a variant per processor, an AVX2 copy runs the
// four lanes in one instruction. Contraction stays off in every copy, so all
// variants give the same bits.
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && !defined(__clang__)
#define QB_BIN_MATH_CLONES [[gnu::target_clones("avx2", "default")]]
#else
#define QB_BIN_MATH_CLONES
#endif

QB_BIN_MATH_CLONES
void magnitudes_and_phases(const Complex* in, std::size_t n, float* mag, float* phase) {
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4) polar_group(in + k, 4, mag + k, phase + k);
    if (k < n) polar_group(in + k, n - k, mag + k, phase + k);
}

QB_BIN_MATH_CLONES
void cos_sin(const float* angle, std::size_t n, float* c, float* s) {
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4) cos_sin_group(angle + k, 4, c + k, s + k);
    if (k < n) cos_sin_group(angle + k, n - k, c + k, s + k);
}

QB_BIN_MATH_CLONES
void exp_each(const float* x, std::size_t n, float* y) {
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4) exp_group(x + k, 4, y + k);
    if (k < n) exp_group(x + k, n - k, y + k);
}

QB_BIN_MATH_CLONES
void log_each(const float* x, std::size_t n, float* y) {
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4) log_group(x + k, 4, y + k);
    if (k < n) log_group(x + k, n - k, y + k);
}

}  // namespace qb
