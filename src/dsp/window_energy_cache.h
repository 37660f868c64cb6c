#pragma once
#include <cstdint>
#include <vector>

namespace qb {

// The weighted energies of the splice search's candidate windows, by the
// absolute ring position where each window starts.
//
// A window's energy depends only on the samples it covers and on the window
// weights, and the searches a millisecond apart scan mostly the same windows:
// each energy is summed once, in its own order, and looked up after that.
// Entries stand for one set of weights and one history; forget() drops them
// all when either changes. A window that starts before `oldest` (the oldest
// sample its ring still holds) is never looked up nor kept, so an entry never
// outlives the samples it was summed from.
class WindowEnergyCache {
  public:
    // Room for `size` windows (a power of two, at least the ring's length).
    void configure(std::uint64_t size) {
        entries_.assign(size, Entry{});
        mask_ = size - 1;
        generation_ = 1;
    }

    void forget() {
        if (++generation_ == 0) {
            // After 2^32 changes the stamps come round again: start afresh.
            for (Entry& e : entries_) e = Entry{};
            generation_ = 1;
        }
    }

    bool find(std::uint64_t pos, std::uint64_t oldest, float& energy) const {
        if (entries_.empty() || pos < oldest) return false;
        const Entry& e = entries_[pos & mask_];
        if (e.generation != generation_ || e.pos != pos) return false;
        energy = e.energy;
        return true;
    }

    void keep(std::uint64_t pos, std::uint64_t oldest, float energy) {
        if (entries_.empty() || pos < oldest) return;
        entries_[pos & mask_] = Entry{pos, generation_, energy};
    }

  private:
    struct Entry {
        std::uint64_t pos = 0;
        std::uint32_t generation = 0;  // 0: empty
        float energy = 0.0f;
    };
    std::vector<Entry> entries_;
    std::uint64_t mask_ = 0;
    std::uint32_t generation_ = 1;
};

}  // namespace qb
