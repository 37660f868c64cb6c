#pragma once
#include <atomic>
#include <cstdint>

namespace qb::fw {

// The embedded editor's size in logical pixels and whether its window is open.
// The size is one atomic cell so a state load on the audio thread and an
// editor frame on the main thread never see half of a size.
class EditorState {
  public:
    EditorState(std::uint32_t width, std::uint32_t height) : size_(pack(width, height)) {}

    std::uint32_t width() const { return static_cast<std::uint32_t>(size_.load(std::memory_order_relaxed) >> 32); }
    std::uint32_t height() const { return static_cast<std::uint32_t>(size_.load(std::memory_order_relaxed)); }
    void set_size(std::uint32_t width, std::uint32_t height) {
        size_.store(pack(width, height), std::memory_order_relaxed);
    }
    bool is_open() const { return open_.load(std::memory_order_relaxed); }
    void set_open(bool open) { open_.store(open, std::memory_order_relaxed); }

  private:
    static std::uint64_t pack(std::uint32_t w, std::uint32_t h) { return (std::uint64_t{w} << 32) | h; }
    std::atomic<std::uint64_t> size_;
    std::atomic<bool> open_{false};
};

}  // namespace qb::fw
