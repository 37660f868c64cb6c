#pragma once
// The instance's side of the editor: the editor object and its open window,
// each behind a lock of its own, taken on the main thread to open, notify,
// size and close the editor and never while the plug-in lock is held. Only
// the framework's editor interface is named here, so the GUI toolkit's and
// the windowing system's headers never reach the host glue. A build without
// the editor (QB_EDITOR off) never makes either.
#include <memory>
#include <mutex>

#include "platform/clap/clap.h"

namespace qb::fw {
class Editor;
class EditorContext;
class EditorWindow;
class OffscreenEditorWindow;
}  // namespace qb::fw

namespace qb {

struct EditorLink {
    // Made when the instance is created and kept until it goes.
    std::mutex editor_lock;
    std::shared_ptr<fw::Editor> editor;

    // The open window; none while the editor is closed. Frames run on a copy
    // of this handle taken under the lock, so a frame never holds the lock
    // while it calls the host.
    std::mutex editor_window_lock;
    std::shared_ptr<fw::EditorWindow> editor_window;
    // The open window's context, through which its open gestures end when
    // the host hides or destroys it.
    std::weak_ptr<fw::EditorContext> editor_context;
    // Set while set_parent opens a window outside the lock.
    bool opening = false;

    // A window without a screen, for the snapshot tool and tests.
    std::shared_ptr<fw::OffscreenEditorWindow> offscreen_window;

    // The host's timer and descriptor services, looked up when the host
    // first asks to create the editor (main thread only).
    bool services_looked_up = false;
    const clap_host_timer_support_t* host_timer_support = nullptr;
    const clap_host_posix_fd_support_t* host_posix_fd_support = nullptr;

    // Factor between the editor's logical size and the size the host is given.
    float editor_scale = 1.0f;

    // Whether a window is open now; the window lock is released on return.
    bool window_open() {
        std::lock_guard<std::mutex> lock(editor_window_lock);
        return editor_window != nullptr;
    }
};

}  // namespace qb
