/*
 * Wraps KissFFT's real-to-complex and complex-to-real plans as RealFftForward and RealFftInverse
 * and hands them out through an FftBackend of two planner functions. Each plan owns one kiss_fftr
 * configuration for its length and direction, freed with the plan, and run passes the caller's
 * buffers straight through.
 */
#include "support/kiss_fft_backend.h"

#include <kiss_fftr.h>

#include <climits>
#include <cstddef>
#include <memory>
#include <new>
#include <stdexcept>

namespace qb::test {

// These checks let run reinterpret Complex arrays as kiss_fft_cpx without copying; a layout change
// stops the build instead.
static_assert(sizeof(Complex) == sizeof(kiss_fft_cpx));
static_assert(offsetof(Complex, re) == offsetof(kiss_fft_cpx, r));
static_assert(offsetof(Complex, im) == offsetof(kiss_fft_cpx, i));

namespace {

// KissFFT keeps its work buffer inside the plan, hence no caller scratch.
class KissPlan {
  public:
    KissPlan(std::size_t n, bool inverse) : n_(n) {
        // Odd, zero and over-int lengths are refused before kiss_fftr_alloc, which takes its
        // length as an int.
        if (n == 0 || n % 2 != 0 || n > static_cast<std::size_t>(INT_MAX)) {
            throw std::invalid_argument("FFT length must be even, non-zero and fit an int");
        }
        cfg_ = kiss_fftr_alloc(static_cast<int>(n), inverse ? 1 : 0, nullptr, nullptr);
        if (cfg_ == nullptr) throw std::bad_alloc();
    }
    ~KissPlan() { kiss_fftr_free(cfg_); }
    KissPlan(const KissPlan&) = delete;
    KissPlan& operator=(const KissPlan&) = delete;

  protected:
    std::size_t n_;
    kiss_fftr_cfg cfg_ = nullptr;
};

class KissForward final : public RealFftForward, KissPlan {
  public:
    explicit KissForward(std::size_t n) : KissPlan(n, false) {}
    std::size_t length() const override { return n_; }
    std::size_t scratch_len() const override { return 0; }
    // The scratch pointer is ignored, matching a scratch_len of zero.
    void run(float* in, Complex* out, Complex*) override { kiss_fftr(cfg_, in, reinterpret_cast<kiss_fft_cpx*>(out)); }
};

class KissInverse final : public RealFftInverse, KissPlan {
  public:
    explicit KissInverse(std::size_t n) : KissPlan(n, true) {}
    std::size_t length() const override { return n_; }
    std::size_t scratch_len() const override { return 0; }
    void run(Complex* in, float* out, Complex*) override {
        kiss_fftri(cfg_, reinterpret_cast<const kiss_fft_cpx*>(in), out);
    }
};

std::shared_ptr<RealFftForward> plan_kiss_forward(std::size_t n) { return std::make_shared<KissForward>(n); }
std::shared_ptr<RealFftInverse> plan_kiss_inverse(std::size_t n) { return std::make_shared<KissInverse>(n); }

}  // namespace

const FftBackend& kiss_fft_backend() {
    // Built on the first call; the returned reference stays valid for the rest of the program.
    static const FftBackend backend{plan_kiss_forward, plan_kiss_inverse};
    return backend;
}

}  // namespace qb::test
