#pragma once
// The bounded queue of editor gestures on their way to the host. A host that
// sees a gesture begin without its end keeps the parameter latched as "being
// edited", so when room runs out the queue drops whole gestures: a begin goes
// in only with room left for a value and the end, and the rest of a gesture
// whose begin was dropped is dropped with it. One producer (the editor's
// thread) and one consumer (the audio thread); nothing allocates after
// construction.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>

#include "host/gesture_event.h"
#include "platform/framework/bounded_queue.h"

namespace qb {

class GestureQueue {
  public:
    explicit GestureQueue(std::size_t capacity = GESTURE_QUEUE_LEN) : queue_(capacity) {}
    GestureQueue(const GestureQueue&) = delete;
    GestureQueue& operator=(const GestureQueue&) = delete;

    // False when the event was dropped.
    bool try_push(const ParamGestureEvent& event);
    std::optional<ParamGestureEvent> try_pop() noexcept { return queue_.try_pop(); }
    std::size_t capacity() const { return queue_.capacity(); }

  private:
    fw::BoundedQueue<ParamGestureEvent> queue_;
    std::mutex producer_;                    // guards the two fields below; the consumer never takes it
    std::optional<std::uint32_t> open_;      // gesture whose begin is queued and whose end is not yet
    std::optional<std::uint32_t> skipping_;  // gesture whose begin was dropped
};

}  // namespace qb
