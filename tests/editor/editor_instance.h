#pragma once
// One plug-in instance's editor, opened offscreen as the framework opens it,
// with the parameter set and the scope it draws from and a context that
// records every gesture it sends.
#include <memory>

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

}  // namespace qb::testsupport
