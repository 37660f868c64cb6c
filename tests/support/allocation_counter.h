#pragma once
// Counts heap allocations and frees while armed, so a test can show that a
// real-time path touches no heap, and makes large allocations fail on
// request, so a test can show what running out of memory leaves behind. It
// replaces the global operator new and delete, so include it from exactly one
// source file of a test program; a plug-in loaded into that program
// allocates through it too.
#include <atomic>
#include <cstdlib>
#include <new>

namespace qb::testsupport {
// Armed per thread: only the thread that armed it is counted, so an audio
// thread can be watched while others allocate as they please.
inline thread_local bool allocations_armed = false;
inline std::atomic<long> allocations{0};
inline std::atomic<long> deallocations{0};
// While set, every allocation of at least this many bytes throws; 0: none does.
inline std::atomic<std::size_t> fail_allocations_from{0};

// Large allocations fail for the life of the object.
struct OutOfMemory {
    explicit OutOfMemory(std::size_t from_bytes = 16384) { fail_allocations_from.store(from_bytes); }
    ~OutOfMemory() { fail_allocations_from.store(0); }
    OutOfMemory(const OutOfMemory&) = delete;
    OutOfMemory& operator=(const OutOfMemory&) = delete;
};
}  // namespace qb::testsupport

// The replacement pairs malloc with free; GCC cannot see that both halves are ours.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (qb::testsupport::allocations_armed) qb::testsupport::allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t fail_from = qb::testsupport::fail_allocations_from.load(std::memory_order_relaxed);
    if (fail_from != 0 && size >= fail_from) throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    if (p && qb::testsupport::allocations_armed) qb::testsupport::deallocations.fetch_add(1, std::memory_order_relaxed);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
// Libraries loaded into the test (a GL driver's compiler, for one) allocate
// with the nothrow form and free with the plain delete above; the two halves
// must come from the same pair.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
