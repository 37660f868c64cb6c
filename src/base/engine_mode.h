#pragma once
#include <cstdint>

namespace qb {

// The four ways of lowering the pitch. Studio, Live and Classic run the splice
// shifter; HQ runs the phase vocoder. The numeric values are what the host and
// the saved state see, so they never change.
enum class EngineMode : std::uint8_t { Studio = 0, Live = 1, Classic = 2, HQ = 3 };

// An engine's output for one channel and one sample: the shifted signal and
// the input delayed by the same latency, so the two can be mixed in time.
struct WetDry {
    float wet;
    float dry;
};

}  // namespace qb
