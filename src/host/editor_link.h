#pragma once
// The instance's side of the editor: the editor object and its open window,
// each behind a lock of its own, taken on the main thread to open, notify,
// size and close the editor and never while the plug-in lock is held. Both
// types are only declared here, so the GUI toolkit's and the windowing
// system's headers never reach the host glue. A build without the editor
// (QB_EDITOR off) never makes either.
#include <memory>
#include <mutex>

namespace qb {

class Editor;        // the editor object, which draws the parameter set and the scope
class EditorWindow;  // the embedded window that shows it

struct EditorLink {
    // Made when the instance is created and kept until it goes. No editor is
    // built yet, so it stays empty.
    std::mutex editor_lock;
    std::shared_ptr<Editor> editor;

    // The open window; none while the editor is closed.
    std::mutex editor_window_lock;
    std::shared_ptr<EditorWindow> editor_window;

    // Factor between the editor's logical size and the size the host is given.
    float editor_scale = 1.0f;

    // Whether a window is open now; the window lock is released on return.
    bool window_open() {
        std::lock_guard<std::mutex> lock(editor_window_lock);
        return editor_window != nullptr;
    }
};

}  // namespace qb
