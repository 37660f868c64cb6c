#pragma once
// A bounded lock-free queue for any number of producers and consumers. Each
// cell carries a sequence number that says whose turn it is, so a push or pop
// is one compare-and-swap on a position plus one release store; nothing
// allocates after construction, which keeps it usable on the audio thread.
#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>

namespace qb::fw {

template <typename T>
class BoundedQueue {
    static_assert(std::is_nothrow_move_constructible_v<T> && std::is_nothrow_destructible_v<T>);

  public:
    // The capacity is rounded up to a power of two.
    explicit BoundedQueue(std::size_t capacity) {
        std::size_t size = 2;
        while (size < capacity) size <<= 1;
        mask_ = size - 1;
        cells_ = std::make_unique<Cell[]>(size);
        for (std::size_t i = 0; i < size; ++i) cells_[i].sequence.store(i, std::memory_order_relaxed);
    }
    ~BoundedQueue() {
        while (try_pop()) {
        }
    }
    BoundedQueue(const BoundedQueue&) = delete;
    BoundedQueue& operator=(const BoundedQueue&) = delete;

    std::size_t capacity() const { return mask_ + 1; }

    // False when the queue is full; the value is then not taken.
    bool try_push(T value) noexcept {
        std::size_t pos = enqueue_.load(std::memory_order_relaxed);
        Cell* cell;
        for (;;) {
            cell = &cells_[pos & mask_];
            const std::size_t seq = cell->sequence.load(std::memory_order_acquire);
            const auto diff = static_cast<std::ptrdiff_t>(seq) - static_cast<std::ptrdiff_t>(pos);
            if (diff == 0) {
                if (enqueue_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) break;
            } else if (diff < 0) {
                return false;
            } else {
                pos = enqueue_.load(std::memory_order_relaxed);
            }
        }
        ::new (static_cast<void*>(cell->storage)) T(std::move(value));
        cell->sequence.store(pos + 1, std::memory_order_release);
        return true;
    }

    std::optional<T> try_pop() noexcept {
        std::size_t pos = dequeue_.load(std::memory_order_relaxed);
        Cell* cell;
        for (;;) {
            cell = &cells_[pos & mask_];
            const std::size_t seq = cell->sequence.load(std::memory_order_acquire);
            const auto diff = static_cast<std::ptrdiff_t>(seq) - static_cast<std::ptrdiff_t>(pos + 1);
            if (diff == 0) {
                if (dequeue_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) break;
            } else if (diff < 0) {
                return std::nullopt;
            } else {
                pos = dequeue_.load(std::memory_order_relaxed);
            }
        }
        T* item = std::launder(reinterpret_cast<T*>(cell->storage));
        std::optional<T> out(std::move(*item));
        item->~T();
        cell->sequence.store(pos + mask_ + 1, std::memory_order_release);
        return out;
    }

    // Free places right now; only a hint while other threads push or pop.
    std::size_t free_places() const noexcept {
        const std::size_t used = enqueue_.load(std::memory_order_acquire) - dequeue_.load(std::memory_order_acquire);
        return used >= capacity() ? 0 : capacity() - used;
    }

  private:
    struct Cell {
        std::atomic<std::size_t> sequence;
        alignas(T) unsigned char storage[sizeof(T)];
    };
    std::unique_ptr<Cell[]> cells_;
    std::size_t mask_ = 0;
    alignas(64) std::atomic<std::size_t> enqueue_{0};
    alignas(64) std::atomic<std::size_t> dequeue_{0};
};

}  // namespace qb::fw
