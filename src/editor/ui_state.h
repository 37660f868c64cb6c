#pragma once
// What the editor keeps from frame to frame and from one window opening to the
// next. The framework holds it exclusively around every build and frame.
#include <optional>
#include <vector>

#include "editor/sent_values.h"
#include "platform/gui/textures.h"

namespace qb {

// Samples of each scope trace the editor keeps.
inline constexpr std::size_t TRACE_LEN = 700;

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

    static UiState create() {
        UiState s;
        s.in_trace.assign(TRACE_LEN, 0.0f);
        s.out_trace.assign(TRACE_LEN, 0.0f);
        return s;
    }
};

}  // namespace qb
