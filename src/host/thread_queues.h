#pragma once
// What passes between the instance's threads without the plug-in lock: the
// editor's gestures on their way to the host (editor thread to the audio
// thread or a parameter flush), the main-thread tasks (any thread to the
// main thread) and the editor's state hand-over to the audio thread. The
// queues are bounded and lock-free with their room made at creation, so the
// audio thread pushes and pops without allocating or waiting.
#include <functional>
#include <mutex>

#include "host/gesture_queue.h"
#include "host/main_thread_tasks.h"
#include "host/state_channel.h"
#include "platform/framework/bounded_queue.h"

namespace qb {

struct ThreadQueues {
    GestureQueue gesture_queue{GESTURE_QUEUE_LEN};
    fw::BoundedQueue<MainThreadTask> task_queue{TASK_QUEUE_LEN};
    // Both ends of the editor's state hand-over to the audio thread.
    StateChannel state_channel;
    // Runs PluginJob tasks under its own lock; this plug-in posts none, so it
    // does nothing.
    std::mutex job_executor_lock;
    std::function<void()> job_executor = [] {};
};

}  // namespace qb
