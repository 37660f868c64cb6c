#include "host/gesture_queue.h"

namespace qb {

bool GestureQueue::try_push(const ParamGestureEvent& event) {
    std::lock_guard lock(producer_);
    switch (event.kind) {
        case GestureKind::GestureBegin:
            // Room for the begin, one value and the end. Only this side fills
            // the queue, so the room is still there when the end comes.
            if (queue_.free_places() < 3) {
                skipping_ = event.param_id;
                open_.reset();
                return false;
            }
            skipping_.reset();
            open_ = event.param_id;
            return queue_.try_push(event);
        case GestureKind::GestureValue:
            if (skipping_ == event.param_id) return false;
            // A further value inside an open gesture must leave room for the end.
            if (open_ == event.param_id && queue_.free_places() < 2) return false;
            return queue_.try_push(event);
        case GestureKind::GestureEnd:
            if (skipping_ == event.param_id) {
                skipping_.reset();
                return false;
            }
            if (open_ == event.param_id) open_.reset();
            return queue_.try_push(event);
    }
    return false;
}

}  // namespace qb
