#pragma once
// Counts heap allocations while armed, so a test can show that a real-time
// path allocates nothing. It replaces the global operator new, so include it
// from exactly one source file of a test program.
#include <atomic>
#include <cstdlib>
#include <new>

namespace qb::testsupport {
inline std::atomic<bool> allocations_armed{false};
inline std::atomic<long> allocations{0};
}  // namespace qb::testsupport

// The replacement pairs malloc with free; GCC cannot see that both halves are ours.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (qb::testsupport::allocations_armed.load(std::memory_order_relaxed))
        qb::testsupport::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
