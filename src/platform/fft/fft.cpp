/*
 * Hands out real FFT plans. By default each plan wraps a SplitRealFft of the requested length, and
 * its run() gives the caller's Complex scratch to that transform as plain floats. When
 * use_fft_backend has stored a non-null backend, both planners defer to it instead. The pointer is
 * atomic, so a store and a plan on different threads do not race, though a plan made at that
 * moment may still get the previous backend.
 */
#include "platform/fft/fft.h"

#include <atomic>
#include <memory>
#include <new>

#include "platform/fft/split_fft.h"

namespace qb {

namespace {

// The scratch is the caller's, counted in complex values: two floats each.
std::size_t scratch_values(const SplitRealFft& fft) { return (fft.scratch_floats() + 1) / 2; }

// Starts the float view at the first real part; the static_assert in split_fft.cpp, which fixes
// Complex at two floats, keeps the pairs contiguous.
float* scratch_floats(Complex* scratch) { return &scratch[0].re; }

class Forward final : public RealFftForward {
  public:
    explicit Forward(std::size_t n) : fft_(n) {}
    std::size_t length() const override { return fft_.length(); }
    // (floats + 1) / 2 rounds up, so 9 floats of work space ask for 5 Complex values, that is 10
    // floats.
    std::size_t scratch_len() const override { return scratch_values(fft_); }
    void run(float* in, Complex* out, Complex* scratch) override { fft_.forward(in, out, scratch_floats(scratch)); }

  private:
    SplitRealFft fft_;
};

class Inverse final : public RealFftInverse {
  public:
    explicit Inverse(std::size_t n) : fft_(n) {}
    std::size_t length() const override { return fft_.length(); }
    std::size_t scratch_len() const override { return scratch_values(fft_); }
    void run(Complex* in, float* out, Complex* scratch) override { fft_.inverse(in, out, scratch_floats(scratch)); }

  private:
    SplitRealFft fft_;
};

// Set only by tests and benchmarks that time or check another transform.
std::atomic<const FftBackend*> g_backend{nullptr};

}  // namespace

void use_fft_backend(const FftBackend* backend) { g_backend.store(backend); }

std::shared_ptr<RealFftForward> FftPlanner::plan_forward(std::size_t n) {
    // The backend is read again on every call, so a plan already made keeps whichever transform it
    // was built with.
    if (const FftBackend* b = g_backend.load()) return b->plan_forward(n);
    return std::make_shared<Forward>(n);
}

std::shared_ptr<RealFftInverse> FftPlanner::plan_inverse(std::size_t n) {
    if (const FftBackend* b = g_backend.load()) return b->plan_inverse(n);
    return std::make_shared<Inverse>(n);
}

}  // namespace qb
