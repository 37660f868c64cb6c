/*
 * On x86 the mode is read and set through the SSE control register; on other processors the scope
 * does nothing and enabled() always answers false.
 */
#include "platform/framework/flush_to_zero.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace qb::fw {

#if defined(__x86_64__) || defined(__i386__)
namespace {
constexpr unsigned kFlushToZeroBit = 0x8000;
}
FlushToZeroScope::FlushToZeroScope() noexcept : was_on_((_mm_getcsr() & kFlushToZeroBit) != 0) {
    if (!was_on_) _mm_setcsr(_mm_getcsr() | kFlushToZeroBit);
}
FlushToZeroScope::~FlushToZeroScope() {
    if (!was_on_) _mm_setcsr(_mm_getcsr() & ~kFlushToZeroBit);
}
bool FlushToZeroScope::enabled() noexcept { return (_mm_getcsr() & kFlushToZeroBit) != 0; }
#else
// Counting the mode as already on means no state is changed here.
FlushToZeroScope::FlushToZeroScope() noexcept : was_on_(true) {}
FlushToZeroScope::~FlushToZeroScope() = default;
bool FlushToZeroScope::enabled() noexcept { return false; }
#endif

}  // namespace qb::fw
