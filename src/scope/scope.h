#pragma once
// Two rings of scope points (input, output) with one writer, the audio thread,
// and one reader, the editor. No lock: every store and load is a relaxed
// atomic, so a frame may show a mix of older and newer points, which a scope
// trace tolerates.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

namespace qb {

inline constexpr std::size_t SCOPE_LEN = 2048;
inline constexpr float SCOPE_RATE_HZ = 12000.0f;

class Scope {
  public:
    static std::shared_ptr<Scope> create() { return std::make_shared<Scope>(); }
    Scope();

    void push(float input_point, float output_point) noexcept;
    // The newest points of both rings, oldest first; n = the shortest of the
    // two destinations and the ring length.
    std::size_t read_latest(std::span<float> input_dest, std::span<float> output_dest) const noexcept;
    std::uint64_t write_index() const noexcept { return write_index_.load(std::memory_order_relaxed); }

  private:
    std::array<std::atomic<float>, SCOPE_LEN> input_ring_;
    std::array<std::atomic<float>, SCOPE_LEN> output_ring_;
    std::atomic<std::uint64_t> write_index_{0};
};

}  // namespace qb
