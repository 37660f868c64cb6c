#pragma once
#include <cstdint>

namespace qb::fw {

// Switches the processor's flush-to-zero mode on for the scope's lifetime, and
// back off at the end only if it was off before, so a host that already runs
// with it on keeps it. Denormals-are-zero is left alone.
class FlushToZeroScope {
  public:
    FlushToZeroScope() noexcept;
    ~FlushToZeroScope();
    FlushToZeroScope(const FlushToZeroScope&) = delete;
    FlushToZeroScope& operator=(const FlushToZeroScope&) = delete;

    static bool enabled() noexcept;

  private:
    bool was_on_;
};

}  // namespace qb::fw
