/*
 * Both rings share one growing write count: push fills slot count mod SCOPE_LEN and then advances
 * it; read_latest copies the n slots just behind the count.
 */
#include "scope/scope.h"

#include <algorithm>

namespace qb {

Scope::Scope() {
    for (auto& v : input_ring_) v.store(0.0f, std::memory_order_relaxed);
    for (auto& v : output_ring_) v.store(0.0f, std::memory_order_relaxed);
}

void Scope::push(float input_point, float output_point) noexcept {
    const std::uint64_t index = write_index_.load(std::memory_order_relaxed);
    // SCOPE_LEN is 2048, a power of two, so the mask is the modulo: count 2050 writes slot 2.
    const std::size_t p = static_cast<std::size_t>(index & (SCOPE_LEN - 1));
    input_ring_[p].store(input_point, std::memory_order_relaxed);
    output_ring_[p].store(output_point, std::memory_order_relaxed);
    write_index_.store(index + 1, std::memory_order_relaxed);
}

std::size_t Scope::read_latest(std::span<float> input_dest, std::span<float> output_dest) const noexcept {
    const std::size_t n = std::min({input_dest.size(), output_dest.size(), SCOPE_LEN});
    // Before n pushes this wraps below zero, and the mask then reads slots the constructor zeroed,
    // oldest first.
    const std::uint64_t start = write_index_.load(std::memory_order_relaxed) - n;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t p = static_cast<std::size_t>((start + k) & (SCOPE_LEN - 1));
        input_dest[k] = input_ring_[p].load(std::memory_order_relaxed);
        output_dest[k] = output_ring_[p].load(std::memory_order_relaxed);
    }
    return n;
}

}  // namespace qb
