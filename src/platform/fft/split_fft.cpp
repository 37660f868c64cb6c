#include "platform/fft/split_fft.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>

// Vectors are passed by value only between helpers that are always inlined,
// so the compiler's note that 32-byte vectors are passed differently with and
// without AVX concerns no call that exists.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace qb {

static_assert(sizeof(Complex) == 2 * sizeof(float), "bins are read and written as pairs of floats");

namespace {

typedef float F4 __attribute__((vector_size(16)));
typedef float F8 __attribute__((vector_size(32)));

#define QB_INLINE [[gnu::always_inline]] inline

template <class V>
QB_INLINE V load(const float* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class V>
QB_INLINE void store(float* p, V v) {
    std::memcpy(p, &v, sizeof v);
}

// What the kernels need of a plan.
struct PlanView {
    std::size_t half;
    const SplitRealFft::Step* steps;
    std::size_t step_count;
    bool last_radix2;
    const float* tw;
    const float* join_cos;
    const float* join_sin;
};

// The radix-4 butterfly of one step, on scalars or on vectors of lanes; the
// twiddles w1, w2, w3 are scalars or vectors as well.
template <class T, class W>
QB_INLINE void butterfly4(T ar, T ai, T br, T bi, T cr, T ci, T dr, T di, W w1r, W w1i, W w2r, W w2i, W w3r, W w3i,
                          T (&yr)[4], T (&yi)[4]) {
    const T apcr = ar + cr, apci = ai + ci;
    const T amcr = ar - cr, amci = ai - ci;
    const T bpdr = br + dr, bpdi = bi + di;
    // i (b - d)
    const T jbr = di - bi, jbi = br - dr;
    yr[0] = apcr + bpdr;
    yi[0] = apci + bpdi;
    const T t1r = amcr - jbr, t1i = amci - jbi;
    const T t2r = apcr - bpdr, t2i = apci - bpdi;
    const T t3r = amcr + jbr, t3i = amci + jbi;
    yr[1] = w1r * t1r - w1i * t1i;
    yi[1] = w1r * t1i + w1i * t1r;
    yr[2] = w2r * t2r - w2i * t2i;
    yi[2] = w2r * t2i + w2i * t2r;
    yr[3] = w3r * t3r - w3i * t3i;
    yi[3] = w3r * t3i + w3i * t3r;
}

// Stores t[k][p] (four vectors over p) as out[4p + k].
QB_INLINE void store_transposed(const F4 (&t)[4], float* out) {
    const F4 u0 = __builtin_shufflevector(t[0], t[1], 0, 4, 1, 5);
    const F4 u1 = __builtin_shufflevector(t[0], t[1], 2, 6, 3, 7);
    const F4 u2 = __builtin_shufflevector(t[2], t[3], 0, 4, 1, 5);
    const F4 u3 = __builtin_shufflevector(t[2], t[3], 2, 6, 3, 7);
    store(out, __builtin_shufflevector(u0, u2, 0, 1, 4, 5));
    store(out + 4, __builtin_shufflevector(u0, u2, 2, 3, 6, 7));
    store(out + 8, __builtin_shufflevector(u1, u3, 0, 1, 4, 5));
    store(out + 12, __builtin_shufflevector(u1, u3, 2, 3, 6, 7));
}

// One radix-4 step: for p < len/4 and q < stride, the four inputs at
// q + stride (p + k len/4) give the outputs at q + stride (4p + k).
// Vectors run along q where the stride allows, else along p.
QB_INLINE void radix4_step(const SplitRealFft::Step& st, const float* tw, const float* xr, const float* xi, float* yr,
                           float* yi) {
    const std::size_t s = st.stride;
    const std::size_t m = st.len / 4;
    const float* const w1r = tw + st.twiddles;
    const float* const w1i = w1r + m;
    const float* const w2r = w1i + m;
    const float* const w2i = w2r + m;
    const float* const w3r = w2i + m;
    const float* const w3i = w3r + m;
    const std::size_t sm = s * m;

    if (s >= 8) {
        for (std::size_t p = 0; p < m; ++p) {
            const float* ar = xr + s * p;
            const float* ai = xi + s * p;
            float* const outr = yr + 4 * s * p;
            float* const outi = yi + 4 * s * p;
            for (std::size_t q = 0; q < s; q += 8) {
                F8 r[4], i[4];
                butterfly4(load<F8>(ar + q), load<F8>(ai + q), load<F8>(ar + q + sm), load<F8>(ai + q + sm),
                           load<F8>(ar + q + 2 * sm), load<F8>(ai + q + 2 * sm), load<F8>(ar + q + 3 * sm),
                           load<F8>(ai + q + 3 * sm), w1r[p], w1i[p], w2r[p], w2i[p], w3r[p], w3i[p], r, i);
                for (std::size_t k = 0; k < 4; ++k) {
                    store(outr + k * s + q, r[k]);
                    store(outi + k * s + q, i[k]);
                }
            }
        }
        return;
    }
    if (s == 4) {
        for (std::size_t p = 0; p < m; ++p) {
            const float* ar = xr + 4 * p;
            const float* ai = xi + 4 * p;
            F4 r[4], i[4];
            butterfly4(load<F4>(ar), load<F4>(ai), load<F4>(ar + sm), load<F4>(ai + sm), load<F4>(ar + 2 * sm),
                       load<F4>(ai + 2 * sm), load<F4>(ar + 3 * sm), load<F4>(ai + 3 * sm), w1r[p], w1i[p], w2r[p],
                       w2i[p], w3r[p], w3i[p], r, i);
            for (std::size_t k = 0; k < 4; ++k) {
                store(yr + 16 * p + 4 * k, r[k]);
                store(yi + 16 * p + 4 * k, i[k]);
            }
        }
        return;
    }
    if (s == 1 && m % 4 == 0) {
        // Four values of p at a time; the outputs of each p are neighbours,
        // so the four results are stored transposed.
        for (std::size_t p = 0; p < m; p += 4) {
            F4 r[4], i[4];
            butterfly4(load<F4>(xr + p), load<F4>(xi + p), load<F4>(xr + p + m), load<F4>(xi + p + m),
                       load<F4>(xr + p + 2 * m), load<F4>(xi + p + 2 * m), load<F4>(xr + p + 3 * m),
                       load<F4>(xi + p + 3 * m), load<F4>(w1r + p), load<F4>(w1i + p), load<F4>(w2r + p),
                       load<F4>(w2i + p), load<F4>(w3r + p), load<F4>(w3i + p), r, i);
            store_transposed(r, yr + 4 * p);
            store_transposed(i, yi + 4 * p);
        }
        return;
    }
    // Short transforms, one value at a time.
    for (std::size_t p = 0; p < m; ++p) {
        for (std::size_t q = 0; q < s; ++q) {
            const std::size_t at = q + s * p;
            float r[4], i[4];
            butterfly4(xr[at], xi[at], xr[at + sm], xi[at + sm], xr[at + 2 * sm], xi[at + 2 * sm], xr[at + 3 * sm],
                       xi[at + 3 * sm], w1r[p], w1i[p], w2r[p], w2i[p], w3r[p], w3i[p], r, i);
            for (std::size_t k = 0; k < 4; ++k) {
                yr[q + s * (4 * p + k)] = r[k];
                yi[q + s * (4 * p + k)] = i[k];
            }
        }
    }
}

// The last step when log2 of the length is odd: sub-transforms of length 2.
QB_INLINE void radix2_step(std::size_t s, const float* xr, const float* xi, float* yr, float* yi) {
    std::size_t q = 0;
    for (; q + 8 <= s; q += 8) {
        const F8 ar = load<F8>(xr + q), ai = load<F8>(xi + q);
        const F8 br = load<F8>(xr + q + s), bi = load<F8>(xi + q + s);
        store(yr + q, ar + br);
        store(yi + q, ai + bi);
        store(yr + q + s, ar - br);
        store(yi + q + s, ai - bi);
    }
    for (; q < s; ++q) {
        const float ar = xr[q], ai = xi[q], br = xr[q + s], bi = xi[q + s];
        yr[q] = ar + br;
        yi[q] = ai + bi;
        yr[q + s] = ar - br;
        yi[q + s] = ai - bi;
    }
}

// The complex forward transform of (re, im); `work` holds as many floats
// again. Returns where the result stands: re and im, or the two halves of
// work.
QB_INLINE std::pair<float*, float*> complex_forward(const PlanView& v, float* re, float* im, float* work) {
    float* xr = re;
    float* xi = im;
    float* yr = work;
    float* yi = work + v.half;
    for (std::size_t k = 0; k < v.step_count; ++k) {
        radix4_step(v.steps[k], v.tw, xr, xi, yr, yi);
        std::swap(xr, yr);
        std::swap(xi, yi);
    }
    if (v.last_radix2) {
        radix2_step(v.half / 2, xr, xi, yr, yi);
        std::swap(xr, yr);
        std::swap(xi, yi);
    }
    return {xr, xi};
}

QB_INLINE F8 reversed(F8 v) { return __builtin_shufflevector(v, v, 7, 6, 5, 4, 3, 2, 1, 0); }

// Bin k of the real transform from the complex transform Z of the even and
// odd samples: with a = Z[k] and b = Z[M - k], the even samples' transform
// is (a + conj b)/2, the odd ones' (a - conj b)/(2i), and bin k is the first
// plus e^(-2 pi i k / N) times the second; c and s are the cosine and sine of
// 2 pi k / N.
template <class T>
QB_INLINE void join_bins(T ar, T ai, T br, T bi, T c, T s, T& xr, T& xi) {
    const T er = (ar + br) * 0.5f;
    const T ei = (ai - bi) * 0.5f;
    const T orr = (ai + bi) * 0.5f;
    const T oi = (br - ar) * 0.5f;
    xr = er + c * orr + s * oi;
    xi = ei + c * oi - s * orr;
}

// The way back: from bins x = X[k] and y = X[M - k], value k of the complex
// sequence whose inverse transform holds the even samples in its real parts
// and the odd ones in its imaginary parts: (x + conj y) + i (x - conj y)
// e^(2 pi i k / N).
template <class T>
QB_INLINE void split_bins(T xr, T xi, T yr, T yi, T c, T s, T& zr, T& zi) {
    const T er = xr + yr;
    const T ei = xi - yi;
    const T dr = xr - yr;
    const T di = xi + yi;
    const T orr = c * dr - s * di;
    const T oi = c * di + s * dr;
    zr = er - oi;
    zi = ei + orr;
}

QB_INLINE void forward_kernel(const PlanView& v, const float* in, Complex* out, float* scratch) {
    const std::size_t m = v.half;
    float* const re = scratch;
    float* const im = scratch + m;
    std::size_t j = 0;
    for (; j + 8 <= m; j += 8) {
        const F8 a = load<F8>(in + 2 * j);
        const F8 b = load<F8>(in + 2 * j + 8);
        store(re + j, __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14));
        store(im + j, __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15));
    }
    for (; j < m; ++j) {
        re[j] = in[2 * j];
        im[j] = in[2 * j + 1];
    }
    const auto [zr, zi] = complex_forward(v, re, im, scratch + 2 * m);

    float* const o = &out[0].re;
    o[0] = zr[0] + zi[0];
    o[1] = 0.0f;
    o[2 * m] = zr[0] - zi[0];
    o[2 * m + 1] = 0.0f;
    std::size_t k = 1;
    for (; k + 8 <= m; k += 8) {
        const F8 ar = load<F8>(zr + k), ai = load<F8>(zi + k);
        const F8 br = reversed(load<F8>(zr + m - k - 7)), bi = reversed(load<F8>(zi + m - k - 7));
        F8 xr, xi;
        join_bins(ar, ai, br, bi, load<F8>(v.join_cos + k), load<F8>(v.join_sin + k), xr, xi);
        store(o + 2 * k, __builtin_shufflevector(xr, xi, 0, 8, 1, 9, 2, 10, 3, 11));
        store(o + 2 * k + 8, __builtin_shufflevector(xr, xi, 4, 12, 5, 13, 6, 14, 7, 15));
    }
    for (; k < m; ++k) {
        join_bins(zr[k], zi[k], zr[m - k], zi[m - k], v.join_cos[k], v.join_sin[k], o[2 * k], o[2 * k + 1]);
    }
}

QB_INLINE void inverse_kernel(const PlanView& v, const Complex* in, float* out, float* scratch) {
    const std::size_t m = v.half;
    // The inverse transform of Z is the forward transform with real and
    // imaginary parts exchanged on the way in and on the way out; so the
    // imaginary parts go to the first array and the real parts to the second.
    float* const a = scratch;
    float* const b = scratch + m;
    const float* const x = &in[0].re;
    // Bin 0 pairs with bin M, whose imaginary parts are taken as zero.
    split_bins(x[0], 0.0f, x[2 * m], 0.0f, 1.0f, 0.0f, b[0], a[0]);
    std::size_t k = 1;
    for (; k + 8 <= m; k += 8) {
        const F8 lo = load<F8>(x + 2 * k), hi = load<F8>(x + 2 * k + 8);
        const F8 xr = __builtin_shufflevector(lo, hi, 0, 2, 4, 6, 8, 10, 12, 14);
        const F8 xi = __builtin_shufflevector(lo, hi, 1, 3, 5, 7, 9, 11, 13, 15);
        // Bins M - k for the same eight k, highest k first.
        const std::size_t from = 2 * (m - k - 7);
        const F8 mlo = load<F8>(x + from), mhi = load<F8>(x + from + 8);
        const F8 yr = reversed(__builtin_shufflevector(mlo, mhi, 0, 2, 4, 6, 8, 10, 12, 14));
        const F8 yi = reversed(__builtin_shufflevector(mlo, mhi, 1, 3, 5, 7, 9, 11, 13, 15));
        F8 zr, zi;
        split_bins(xr, xi, yr, yi, load<F8>(v.join_cos + k), load<F8>(v.join_sin + k), zr, zi);
        store(b + k, zr);
        store(a + k, zi);
    }
    for (; k < m; ++k) {
        split_bins(x[2 * k], x[2 * k + 1], x[2 * (m - k)], x[2 * (m - k) + 1], v.join_cos[k], v.join_sin[k], b[k],
                   a[k]);
    }
    const auto [ra, rb] = complex_forward(v, a, b, scratch + 2 * m);
    // Exchanged back: the real parts (even samples) are in rb.
    std::size_t j = 0;
    for (; j + 8 <= m; j += 8) {
        const F8 e = load<F8>(rb + j), od = load<F8>(ra + j);
        store(out + 2 * j, __builtin_shufflevector(e, od, 0, 8, 1, 9, 2, 10, 3, 11));
        store(out + 2 * j + 8, __builtin_shufflevector(e, od, 4, 12, 5, 13, 6, 14, 7, 15));
    }
    for (; j < m; ++j) {
        out[2 * j] = rb[j];
        out[2 * j + 1] = ra[j];
    }
}

// Where the loader can pick a variant per processor, an AVX2 copy runs eight
// lanes in one instruction. Contraction stays off in every copy, so all
// variants give the same bits.
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && !defined(__clang__)
#define QB_FFT_CLONES [[gnu::target_clones("avx2", "default")]]
#else
#define QB_FFT_CLONES
#endif

QB_FFT_CLONES
void run_forward(const PlanView& v, const float* in, Complex* out, float* scratch) {
    forward_kernel(v, in, out, scratch);
}

QB_FFT_CLONES
void run_inverse(const PlanView& v, const Complex* in, float* out, float* scratch) {
    inverse_kernel(v, in, out, scratch);
}

}  // namespace

SplitRealFft::SplitRealFft(std::size_t n) : n_(n), half_(n / 2) {
    if (n < 2 || n > (std::size_t{1} << 30) || !std::has_single_bit(n)) {
        throw std::invalid_argument("FFT length must be a power of two from 2 to 2^30");
    }
    constexpr double TWO_PI = 6.283185307179586;
    std::size_t len = half_;
    for (std::size_t stride = 1; len >= 4; len /= 4, stride *= 4) {
        const std::size_t m = len / 4;
        steps_.push_back({len, stride, tw_.size()});
        const std::size_t at = tw_.size();
        tw_.resize(at + 6 * m);
        for (std::size_t p = 0; p < m; ++p) {
            for (std::size_t k = 1; k <= 3; ++k) {
                const double a = TWO_PI * static_cast<double>(k * p) / static_cast<double>(len);
                tw_[at + (2 * k - 2) * m + p] = static_cast<float>(std::cos(a));
                tw_[at + (2 * k - 1) * m + p] = static_cast<float>(-std::sin(a));
            }
        }
    }
    last_radix2_ = len == 2;
    join_cos_.resize(half_);
    join_sin_.resize(half_);
    for (std::size_t k = 0; k < half_; ++k) {
        const double a = TWO_PI * static_cast<double>(k) / static_cast<double>(n_);
        join_cos_[k] = static_cast<float>(std::cos(a));
        join_sin_[k] = static_cast<float>(std::sin(a));
    }
}

void SplitRealFft::forward(const float* in, Complex* out, float* scratch) const {
    const PlanView v{half_, steps_.data(), steps_.size(), last_radix2_, tw_.data(), join_cos_.data(), join_sin_.data()};
    run_forward(v, in, out, scratch);
}

void SplitRealFft::inverse(const Complex* in, float* out, float* scratch) const {
    const PlanView v{half_, steps_.data(), steps_.size(), last_radix2_, tw_.data(), join_cos_.data(), join_sin_.data()};
    run_inverse(v, in, out, scratch);
}

}  // namespace qb
