#pragma once
// A small value that several threads read and write whole. Readers never
// block and never see half of a write: a sequence counter, odd while a write
// is under way, tells them to read again. Writers take turns on the counter.
// Nothing allocates, so the audio thread may use it.
//
// The ordering rides on the words themselves rather than on fences (which
// ThreadSanitizer cannot follow): each word is stored with release, so a
// reader that acquires a word of a write under way also sees the counter made
// odd before it, and its second look at the counter, after its acquiring
// loads, tells it to read again.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>

namespace qb {

template <typename T>
class AtomicCell {
    static_assert(std::is_trivially_copyable_v<T>);
    static constexpr std::size_t WORDS = (sizeof(T) + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t);

  public:
    explicit AtomicCell(const T& value = T{}) { write_words(value); }
    AtomicCell(const AtomicCell&) = delete;
    AtomicCell& operator=(const AtomicCell&) = delete;

    T load() const noexcept {
        for (;;) {
            const std::uint64_t before = sequence_.load(std::memory_order_acquire);
            if (before & 1u) continue;
            std::array<std::uint64_t, WORDS> raw{};
            for (std::size_t i = 0; i < WORDS; ++i) raw[i] = words_[i].load(std::memory_order_acquire);
            if (sequence_.load(std::memory_order_relaxed) == before) {
                T out;
                std::memcpy(static_cast<void*>(&out), raw.data(), sizeof(T));
                return out;
            }
        }
    }

    void store(const T& value) noexcept {
        std::uint64_t seq = sequence_.load(std::memory_order_relaxed);
        for (;;) {
            if (seq & 1u) {
                seq = sequence_.load(std::memory_order_relaxed);
                continue;
            }
            if (sequence_.compare_exchange_weak(seq, seq + 1, std::memory_order_acquire, std::memory_order_relaxed))
                break;
        }
        write_words(value);
        sequence_.store(seq + 2, std::memory_order_release);
    }

  private:
    void write_words(const T& value) noexcept {
        std::array<std::uint64_t, WORDS> raw{};
        std::memcpy(raw.data(), static_cast<const void*>(&value), sizeof(T));
        for (std::size_t i = 0; i < WORDS; ++i) words_[i].store(raw[i], std::memory_order_release);
    }

    std::atomic<std::uint64_t> sequence_{0};
    std::array<std::atomic<std::uint64_t>, WORDS> words_{};
};

// An AtomicCell that may be empty. The flag and the value are stored side by
// side, fully initialised, so no indeterminate bytes of an empty optional
// ever pass through the cell.
template <typename T>
class OptionalCell {
  public:
    OptionalCell() : cell_(Slot{}) {}

    std::optional<T> load() const noexcept {
        const Slot slot = cell_.load();
        return slot.present ? std::optional<T>(slot.value) : std::nullopt;
    }
    // Taking the value itself, not an optional, keeps the empty state's
    // indeterminate bytes out of the copy (and out of the compiler's way).
    void store(const T& value) noexcept { cell_.store(Slot{true, value}); }

  private:
    struct Slot {
        bool present = false;
        T value{};
    };
    AtomicCell<Slot> cell_;
};

}  // namespace qb
