#pragma once
// One step of an editor gesture on a parameter, waiting in the gesture queue
// for the next process or flush call to apply it and tell the host.
#include <cstdint>

namespace qb {

enum class GestureKind : std::uint32_t { GestureBegin = 0, GestureValue = 1, GestureEnd = 2 };

struct ParamGestureEvent {
    GestureKind kind = GestureKind::GestureBegin;
    std::uint32_t param_id = 0;
    double value = 0.0;  // GestureValue only, on the host's scale
};

inline constexpr std::size_t GESTURE_QUEUE_LEN = 2048;

}  // namespace qb
