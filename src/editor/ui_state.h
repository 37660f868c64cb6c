#pragma once
// What the editor keeps from frame to frame and from one window opening to the
// next. The framework holds it exclusively around every build and frame.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "editor/sent_values.h"
#include "platform/gui/textures.h"
#include "update_check/update_info.h"

namespace qb {

// Samples of each scope trace the editor keeps.
inline constexpr std::size_t TRACE_LEN = 700;
// Scope points drawn per frame, out of the TRACE_LEN kept.
inline constexpr std::size_t SCOPE_WINDOW = 300;

// The scope display's window into the traces, worked out once per tick.
struct ScopeWindow {
    std::size_t start = 400;
    float peak = 0.0f;
    // This tick's step was taken and the frame has not drawn it yet.
    bool stepped = false;
};

// What the last picture was drawn from, besides the input, and two counts
// that move on when it changes: anything but the scope strip, and the strip.
struct SeenInputs {
    // Each parameter's value and its value without modulation.
    std::array<float, 16> values{};
    std::optional<UpdateInfo> update;
    // The strip: silent, or the gain and the window's points of both traces.
    bool scope_silent = true;
    float scope_gain = 0.0f;
    std::array<float, 2 * SCOPE_WINDOW> scope_points{};
    std::uint64_t version = 0;
    std::uint64_t scope_version = 0;
};

struct UiState {
    // The rasterised logo; while empty the header shows a text instead.
    std::optional<gui::TextureHandle> logo;
    std::vector<float> in_trace;
    std::vector<float> out_trace;
    // The scope display's automatic gain.
    float scope_gain = 1.0f;
    // Scroll distance not yet spent on a wheel step, shared by every
    // wheel-driven control.
    float wheel_remainder = 0.0f;
    // Values sent for relative steps that may not have arrived yet.
    SentValues sent;
    ScopeWindow scope_window;
    SeenInputs seen;

    static UiState create() {
        UiState s;
        s.in_trace.assign(TRACE_LEN, 0.0f);
        s.out_trace.assign(TRACE_LEN, 0.0f);
        return s;
    }
};

}  // namespace qb
