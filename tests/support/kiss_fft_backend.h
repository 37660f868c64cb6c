#pragma once
#include "platform/fft/fft.h"

namespace qb::test {

// KissFFT's real transforms as a planner backend, the transform this
// project's engines were first built on: any even length, no caller scratch,
// the same layout and scaling as our own.
const FftBackend& kiss_fft_backend();

// Plans from KissFFT while it lives.
class UseKissFft {
  public:
    UseKissFft() { use_fft_backend(&kiss_fft_backend()); }
    ~UseKissFft() { use_fft_backend(nullptr); }
    UseKissFft(const UseKissFft&) = delete;
    UseKissFft& operator=(const UseKissFft&) = delete;
};

}  // namespace qb::test
