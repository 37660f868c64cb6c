#pragma once
// One plug-in instance's editor, opened offscreen as the framework opens it,
// with the parameter set and the scope it draws from and a context that
// records every gesture it sends.
#include <cstdint>
#include <memory>
#include <vector>

#include "editor/editor.h"
#include "editor/ui_state.h"
#include "lib/down_tuner_params.h"
#include "platform/window/egl_offscreen.h"
#include "platform/window/gui_editor.h"
#include "scope/scope.h"
#include "support/offline_update_check.h"
#include "support/offscreen.h"
#include "support/recording_context.h"

namespace qb::testsupport {

struct EditorInstance {
    using EditorObject = window::GuiEditor<UiState>;

    std::shared_ptr<DownTunerParams> params = DownTunerParams::create();
    std::shared_ptr<Scope> scope = Scope::create();
    std::unique_ptr<fw::Editor> editor = create_editor(params, scope);
    std::shared_ptr<RecordingContext> context = std::make_shared<RecordingContext>();

    UiState& ui() { return dynamic_cast<EditorObject&>(*editor).shared()->state; }

    // The window's build step starts the update check: it answers from a
    // private cache that lists nothing, so what the user's own settings
    // folder holds never shows in a test's frames.
    std::unique_ptr<window::OffscreenWindow> open() {
        use_surfaceless_egl();
        keep_update_check_offline();
        auto win = editor->open_offscreen(context);
        return std::unique_ptr<window::OffscreenWindow>(dynamic_cast<window::OffscreenWindow*>(win.release()));
    }
};

// Probes of the editor's frames, which are W pixels wide.
inline constexpr std::uint32_t W = 720;

inline Rgba rgba(gui::Colour c) { return {c.r, c.g, c.b, c.a}; }

// A premultiplied colour painted over an opaque one.
inline Rgba over(gui::Colour src, Rgba dst) {
    auto ch = [&](int s, int d) { return static_cast<int>(s + d * (255 - src.a) / 255.0f + 0.5f); };
    return {ch(src.r, dst.r), ch(src.g, dst.g), ch(src.b, dst.b), 255};
}

inline std::vector<fw::InputEvent> click_at(float x, float y) {
    return {fw::InputEvent::moved(x, y), fw::InputEvent::press(x, y), fw::InputEvent::release(x, y)};
}

// Pixels of a tooltip's fill in the frame's top rows, a colour nothing else
// in the editor has.
inline int tooltip_pixels(const std::vector<std::uint8_t>& px, std::uint32_t rows = 424) {
    int n = 0;
    for (std::uint32_t y = 0; y < rows; ++y)
        for (std::uint32_t x = 0; x < W; ++x) n += pixel_at(px, W, x, y) == Rgba{26, 25, 32, 255};
    return n;
}

}  // namespace qb::testsupport
