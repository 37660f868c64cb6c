#pragma once
#include <cstddef>
#include <vector>

#include "platform/fft/fft.h"

namespace qb {

// A real transform of a power-of-two length N (at least 2), forward and
// inverse, unnormalised.
//
// The N reals are taken as N/2 complex values (even samples as real parts,
// odd ones as imaginary parts) in two separate arrays, one of real and one of
// imaginary parts, so that every step works on whole vectors of either. A
// self-sorting radix-4 transform (one radix-2 step where log2(N/2) is odd)
// runs on those, and one pass over the bins turns its N/2 values into the
// N/2 + 1 bins of the real transform (the inverse runs the same steps
// backwards). Twiddle factors are worked out in double precision once, when
// the plan is made; running it allocates nothing.
class SplitRealFft {
  public:
    // Throws std::invalid_argument unless n is a power of two from 2 up to
    // 2^30, and std::bad_alloc when the tables cannot be made.
    explicit SplitRealFft(std::size_t n);

    std::size_t length() const { return n_; }
    // Floats of work space that forward and inverse need: 2N.
    std::size_t scratch_floats() const { return 2 * n_; }

    // N reals into N/2 + 1 bins.
    void forward(const float* in, Complex* out, float* scratch) const;
    // N/2 + 1 bins into N reals; the imaginary parts of the first and last
    // bin are not read.
    void inverse(const Complex* in, float* out, float* scratch) const;

    // One radix-4 step of the complex transform: sub-transforms of length
    // `len` at stride `stride`; its twiddle factors w^p, w^2p, w^3p
    // (w = e^(-2 pi i / len), p < len/4) stand at `twiddles` in tw_, as six
    // arrays of len/4: real and imaginary parts of each power in turn.
    struct Step {
        std::size_t len;
        std::size_t stride;
        std::size_t twiddles;
    };

  private:
    std::size_t n_;
    std::size_t half_;  // N/2: the complex transform's length
    std::vector<Step> steps_;
    bool last_radix2_ = false;
    std::vector<float> tw_;
    // cos and sin of 2 pi k / N for k < N/2: they join the two halves.
    std::vector<float> join_cos_;
    std::vector<float> join_sin_;
};

}  // namespace qb
