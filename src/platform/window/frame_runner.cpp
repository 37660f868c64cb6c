#include "platform/window/frame_runner.h"

namespace qb::window {

FrameRunner::FrameRunner(std::unique_ptr<WindowClient> client, gui::Vec2 logical_size)
    : gui_(logical_size), client_(std::move(client)) {}

// The client goes first: it may still hold gestures to end, and nothing of
// it may outlive the toolkit state it drew with.
FrameRunner::~FrameRunner() { client_.reset(); }

bool FrameRunner::init_gl() {
    painter_ = gl::GlPainter::create();
    return painter_ != nullptr;
}

void FrameRunner::release_gl() { painter_.reset(); }

FrameRunner::Output FrameRunner::run(double time, int framebuffer_width, int framebuffer_height) {
    if (!built_) {
        client_->build(gui_);
        built_ = true;
    }
    std::vector<fw::InputEvent> input;
    input.swap(pending_);
    gui_.begin_frame(input, time);
    client_->frame(gui_);
    gui_.end_frame();
    if (painter_) painter_->paint(gui_, framebuffer_width, framebuffer_height);
    return Output{gui_.cursor(), gui_.take_url_requests()};
}

}  // namespace qb::window
