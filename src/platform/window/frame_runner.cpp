#include "platform/window/frame_runner.h"

#include <cmath>
#include <utility>

namespace qb::window {

FrameRunner::FrameRunner(std::unique_ptr<WindowClient> client, gui::Vec2 logical_size)
    : gui_(logical_size), client_(std::move(client)) {}

// The client goes first: it may still hold gestures to end, and nothing of
// it may outlive the toolkit state it drew with.
FrameRunner::~FrameRunner() { client_.reset(); }

bool FrameRunner::init_gl() {
    painter_ = gl::GlPainter::create();
    invalid_ = true;
    underlay_kept_ = false;
    // So that the first frame is not blamed for what building the painter
    // raised.
    if (painter_) gl_errors_.frame_drawn("building the painter");
    return painter_ != nullptr;
}

void FrameRunner::release_gl() { painter_.reset(); }

FrameRunner::Drawn FrameRunner::decide(const std::optional<Picture>& picture, double time) const {
    if (invalid_ || !picture || !drawn_ || !pending_.empty() || gui_.wants_frame(time) ||
        picture->version != drawn_->version || picture->live_region != drawn_->live_region)
        return Drawn::Whole;
    if (picture->live_version == drawn_->live_version) return Drawn::Nothing;
    // A tooltip or the focus ring over the region would be painted over.
    return partial_frames_ && !gui_.has_overlays() ? Drawn::Region : Drawn::Whole;
}

void FrameRunner::after_stop() {
    // Nothing reads the input any more.
    pending_.clear();
    if (!std::exchange(stop_told_, true)) client_->input_lost();
}

FrameRunner::Drawn FrameRunner::plan(double time) {
    if (gl_errors_.stopped()) {
        after_stop();
        planned_ = Drawn::Nothing;
        return planned_;
    }
    if (!built_) {
        client_->build(gui_);
        built_ = true;
    }
    picture_ = client_->watch(gui_);
    time_ = time;
    planned_ = decide(picture_, time);
    return planned_;
}

FrameRunner::Output FrameRunner::draw(int framebuffer_width, int framebuffer_height) {
    Output out;
    out.drawn = planned_;
    planned_ = Drawn::Nothing;
    switch (out.drawn) {
        case Drawn::Nothing: break;
        case Drawn::Region: {
            const gui::Rect region = picture_->live_region;
            // The region in whole framebuffer pixels, counted from the bottom.
            const gui::Vec2 size = gui_.screen_size();
            const float sx = static_cast<float>(framebuffer_width) / size.x;
            const float sy = static_cast<float>(framebuffer_height) / size.y;
            const int x = static_cast<int>(std::floor(region.min.x * sx));
            const int y = framebuffer_height - static_cast<int>(std::ceil(region.max.y * sy));
            const int w = static_cast<int>(std::ceil(region.max.x * sx)) - x;
            const int h = framebuffer_height - static_cast<int>(std::floor(region.min.y * sy)) - y;
            if (!(underlay_kept_ && painter_ &&
                  painter_->put_back(x, y, w, h, framebuffer_width, framebuffer_height))) {
                underlay_kept_ = false;
                const gui::Painter under = gui_.begin_region(region);
                const bool has_underlay = client_->frame_live_underlay(gui_, under);
                gui_.end_region();
                if (has_underlay && painter_) {
                    painter_->paint(gui_, framebuffer_width, framebuffer_height);
                    painter_->keep(x, y, w, h);
                    underlay_kept_ = true;
                }
            }
            const gui::Painter painter = gui_.begin_region(region);
            client_->frame_live_region(gui_, painter);
            gui_.end_region();
            out.damage = *gui_.damage();
            break;
        }
        case Drawn::Whole: {
            // What a whole frame paints under the live region may differ.
            underlay_kept_ = false;
            std::vector<fw::InputEvent> input;
            input.swap(pending_);
            // What the frame leaves is the next tick's, which then draws whole.
            const std::size_t taken = gui_.begin_frame(input, time_);
            pending_.assign(input.begin() + static_cast<std::ptrdiff_t>(taken), input.end());
            client_->frame(gui_);
            gui_.end_frame();
            out.damage = gui::Rect{{0.0f, 0.0f}, gui_.screen_size()};
            break;
        }
    }
    if (out.drawn != Drawn::Nothing) {
        drawn_ = picture_;
        invalid_ = false;
        if (painter_) {
            painter_->paint(gui_, framebuffer_width, framebuffer_height);
            if (!gl_errors_.frame_drawn(out.drawn == Drawn::Whole ? "drawing a whole frame"
                                                                  : "drawing the live region")) {
                out.failed = true;
                invalid_ = true;
                underlay_kept_ = false;
                if (gl_errors_.stopped()) after_stop();
            }
        }
    }
    out.cursor = gui_.cursor();
    out.urls = gui_.take_url_requests();
    return out;
}

}  // namespace qb::window
