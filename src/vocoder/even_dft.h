#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/fft/fft.h"

namespace qb {

// The length-2n transform of a real, even sequence, through a real transform
// of half that length.
//
// A sequence that is real and even (x[2n - m] = x[m]) has a real, even
// transform, and both are fixed by their first n + 1 values:
//     X[k] = x[0] + (-1)^k x[n] + 2 sum_{m=1}^{n-1} x[m] cos(pi m k / n).
// That is what the length-2n forward and inverse transforms both give for such
// a sequence, unnormalised. Folding the sequence about n/2 turns it into a
// real transform of n points, half the work of the full-length one.
class EvenDft {
  public:
    // Plans the length-n real transform; n even, at least 4. Allocates.
    void configure(std::uint64_t n, FftPlanner& planner);

    // x[0..n] in, X[0..n] out, in place. `spectrum` holds n/2 + 1 values and
    // `scratch` at least scratch_len(); neither allocates nor is kept.
    void run(float* x, Complex* spectrum, Complex* scratch) const;

    std::uint64_t half_length() const { return n_; }
    std::size_t scratch_len() const { return plan_ ? plan_->scratch_len() : 0; }

  private:
    std::uint64_t n_ = 0;
    std::shared_ptr<RealFftForward> plan_;
    std::vector<float> sin_;  // sin(pi j / n), j < n/2
    std::vector<float> cos_;  // cos(pi j / n), j < n/2
};

}  // namespace qb
