#pragma once
// What a window's OpenGL context says went wrong, read once after each
// frame's drawing. A frame that raised an error is not shown: what it drew
// may be garbage. The window's first error is logged, with what the frame
// was doing; a context that is lost, or drawing that fails frame after
// frame, stops the window's drawing for good, and that is logged too. The
// host never hears of any of it.
#include <cstdint>
#include <string_view>

namespace qb::gl {

// Frames in a row with an error after which a window stops drawing.
inline constexpr int FAILED_FRAMES_TO_STOP = 3;

class ErrorWatch {
  public:
    // Where the errors come from: the current context's (glGetError) unless
    // a test hands in its own.
    using Source = std::uint32_t (*)();

    // With the window's context current, after a frame's drawing: reads
    // every error raised in it since the last read. True when there was
    // none. `what`: what the frame was doing, for the log.
    bool frame_drawn(std::string_view what);
    // The window's drawing has stopped.
    bool stopped() const { return stopped_; }

    void set_source(Source source) { source_ = source; }

  private:
    Source source_ = nullptr;
    bool logged_ = false;
    bool stopped_ = false;
    int failed_in_a_row_ = 0;
};

}  // namespace qb::gl
