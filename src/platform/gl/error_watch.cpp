/*
 * Empties the current GL context's error flags after each frame and turns them into a yes or no
 * for showing the frame. The window's first error is logged once, and a stopped state is latched
 * when a read reports context loss or FAILED_FRAMES_TO_STOP frames fail in a row. ErrorWatch's
 * fields carry this across frames, and a clean frame resets the run.
 */
#include "platform/gl/error_watch.h"

#include <cstdio>
#include <string>

#include "platform/framework/logger.h"
#include "platform/gl/opengl.h"

namespace qb::gl {
namespace {

// A lost context may answer with its loss at every read; no more than this
// many errors are taken from one frame.
constexpr int MOST_ERRORS_READ = 16;

// A plain function of type Source that stands for glGetError as the default source.
std::uint32_t current_context_error() { return glGetError(); }

const char* error_name(std::uint32_t code) {
    switch (code) {
        case GL_INVALID_ENUM: return "invalid enum";
        case GL_INVALID_VALUE: return "invalid value";
        case GL_INVALID_OPERATION: return "invalid operation";
        case GL_INVALID_FRAMEBUFFER_OPERATION: return "invalid framebuffer operation";
        case GL_OUT_OF_MEMORY: return "out of memory";
        case GL_STACK_OVERFLOW: return "stack overflow";
        case GL_STACK_UNDERFLOW: return "stack underflow";
        case GL_CONTEXT_LOST: return "context lost";
        default: return "unknown error";
    }
}

}  // namespace

bool ErrorWatch::frame_drawn(std::string_view what) {
    const Source read = source_ ? source_ : current_context_error;
    std::uint32_t first = GL_NO_ERROR;
    bool lost = false;
    // Each read returns and clears one recorded flag, so reading until GL_NO_ERROR empties them;
    // the cap bounds a context that keeps answering.
    for (int i = 0; i < MOST_ERRORS_READ; ++i) {
        const std::uint32_t code = read();
        if (code == GL_NO_ERROR) break;
        // Only the first code is named in the log, while lost turns true if any code read is
        // GL_CONTEXT_LOST.
        if (first == GL_NO_ERROR) first = code;
        lost = lost || code == GL_CONTEXT_LOST;
    }
    if (first == GL_NO_ERROR) {
        failed_in_a_row_ = 0;
        return true;
    }
    if (!logged_) {
        logged_ = true;
        char code[16];
        // A code such as 0x0502 prints as "0x0502", well within the 16 bytes including the null.
        std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(first));
        fw::log(fw::LogLevel::Warn, std::string("editor: OpenGL error ") + code + " (" + error_name(first) +
                                        ") while " + std::string(what) + "; later errors of the window are not logged");
    }
    ++failed_in_a_row_;
    // With the limit at 3, three failing frames in a row stop on the third, and a clean frame in
    // between resets the count to 0. stopped_ keeps the stop line to one.
    if (!stopped_ && (lost || failed_in_a_row_ >= FAILED_FRAMES_TO_STOP)) {
        stopped_ = true;
        fw::log(fw::LogLevel::Warn, lost ? "editor: the window's OpenGL context is lost; the window stops drawing"
                                         : "editor: the window's drawing keeps failing; the window stops drawing");
    }
    return false;
}

}  // namespace qb::gl
