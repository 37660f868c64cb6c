#pragma once
#include <cstddef>
#include <cstring>

namespace qb {

// Weighted correlation of one reference window against many candidate windows
// that start at consecutive offsets of one region:
//   dot[c] = sum over k of ref[k] * region[c + k]
//   en[c]  = sum over k of wt[k * stride] * region[c + k]^2
// Each candidate's sums run in k order, exactly as the plain loop does; the
// candidates sit side by side in vector lanes, so the result is bit for bit
// that of correlate_one while several candidates advance per instruction.
void correlate_many(const float* ref, const float* wt, std::size_t stride, const float* region,
                    std::size_t len, std::size_t count, float* dot, float* en);

// The plain loop for a single candidate.
inline void correlate_one(const float* ref, const float* wt, std::size_t stride, const float* region,
                          std::size_t len, float& dot, float& en) {
    float d = 0.0f;
    float e = 0.0f;
    for (std::size_t k = 0; k < len; ++k) {
        const float x = region[k];
        d += ref[k] * x;
        e += wt[k * stride] * (x * x);
    }
    dot = d;
    en = e;
}

}  // namespace qb
