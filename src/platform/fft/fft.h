#pragma once
#include <cstddef>
#include <memory>

namespace qb {

// A complex value as the transforms lay it out: real part first.
struct Complex {
    float re;
    float im;
};

// Real-to-complex transform of a fixed power-of-two length N: N reals in,
// N/2 + 1 complex values out, unnormalised. Running a plan allocates nothing:
// its work space is the caller's scratch.
class RealFftForward {
  public:
    virtual ~RealFftForward() = default;
    virtual std::size_t length() const = 0;
    // Complex values of caller scratch that run() needs (may be 0).
    virtual std::size_t scratch_len() const = 0;
    // The input may be overwritten.
    virtual void run(float* in, Complex* out, Complex* scratch) = 0;
};

// Complex-to-real transform of a fixed power-of-two length N: N/2 + 1 complex
// values in, N reals out, unnormalised (forward then inverse multiplies by N).
// The imaginary parts of the first and last input value are taken as 0.
class RealFftInverse {
  public:
    virtual ~RealFftInverse() = default;
    virtual std::size_t length() const = 0;
    virtual std::size_t scratch_len() const = 0;
    // The input may be overwritten.
    virtual void run(Complex* in, float* out, Complex* scratch) = 0;
};

// Makes plans. Planning allocates: do it while configuring, never on the
// audio thread. Throws std::invalid_argument for a length that is not a power
// of two from 2 to 2^30, and std::bad_alloc when the plan cannot be made.
class FftPlanner {
  public:
    std::shared_ptr<RealFftForward> plan_forward(std::size_t n);
    std::shared_ptr<RealFftInverse> plan_inverse(std::size_t n);
};

// Another transform for the planner to hand out, with the same layout,
// scaling and scratch rules. Only the benchmarks use it, to time the engines
// on another implementation in the same run; the plug-in never does.
struct FftBackend {
    std::shared_ptr<RealFftForward> (*plan_forward)(std::size_t n);
    std::shared_ptr<RealFftInverse> (*plan_inverse)(std::size_t n);
};

// Plans made from now on come from `backend`; nullptr gives our own again.
// Plans already made keep their transform.
void use_fft_backend(const FftBackend* backend);

}  // namespace qb
