#pragma once
#include <utility>

namespace qb::fw {

// Holds a value that is never destroyed, in static storage and without the
// heap. For state that a thread of ours may still touch while static
// destructors run (a host that exits without unloading the plug-in). With a
// constexpr constructor of T it is constant-initialised: nothing runs when
// the library loads.
template <class T>
class NeverDestroyed {
  public:
    template <class... Args>
    constexpr explicit NeverDestroyed(Args&&... args) : value_(std::forward<Args>(args)...) {}
    ~NeverDestroyed() {}
    NeverDestroyed(const NeverDestroyed&) = delete;
    NeverDestroyed& operator=(const NeverDestroyed&) = delete;

    T& get() { return value_; }
    T* operator->() { return &value_; }

  private:
    union {
        T value_;
    };
};

}  // namespace qb::fw
