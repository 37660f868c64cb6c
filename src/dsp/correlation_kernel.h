#pragma once
#include <cstddef>

namespace qb {

// Correlation of one reference window against many candidate windows that
// start at consecutive offsets of one region, and the candidates' weighted
// energies:
//   dot[c] = sum over k of ref[k] * region[c + k]
//   en[c]  = sum over k of wt[k * stride] * region[c + k]^2
// Each candidate's sum runs in k order, exactly as the plain loop does; the
// candidates sit side by side in vector lanes, so every result is bit for bit
// that of the plain loop while several candidates advance per instruction.
// Lanes run in groups of eight: the region must hold len + count + 7 values,
// of which those past len + count - 1 only feed lanes that are thrown away.
void dots_many(const float* ref, const float* region, std::size_t len, std::size_t count, float* dot);

void energies_many(const float* wt, std::size_t stride, const float* region, std::size_t len, std::size_t count,
                   float* en);

// dots_many and energies_many (stride 1) of the same candidates in one pass,
// and, where side is not null, the weighted energy of one more window (the
// reference's own): side = sum over k of wt[k] * side_v[k]^2, in k order,
// one more chain in the same pass. unit_weights promises that wt holds len ones. Meant
// for a short run of candidates (the fine stage), whose chains alone would
// leave the adder idle; every result is bit for bit that of the plain loop.
void dots_and_energies(const float* ref, const float* region, std::size_t len, std::size_t count, float* dot, float* en,
                       const float* wt, bool unit_weights, const float* side_v, float* side);

// The scores of the coarse stage of the splice search, candidate j of m:
// dot / sqrt(en + 1e-12), scaled by the bias 1 - 0.08 (m - 1 - j) / m (divided
// where the dot is not positive); and of the fine stage, unbiased.
void score_coarse_candidates(const float* dot, const float* en, std::size_t m, float* score);
void score_fine_candidates(const float* dot, const float* en, std::size_t m, float* score);

}  // namespace qb
