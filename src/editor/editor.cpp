#include "editor/editor.h"

#include "editor/assets.h"
#include "editor/editor_fonts.h"
#include "editor/editor_frames.h"
#include "editor/frame_watch.h"
#include "editor/logo.h"
#include "editor/theme.h"
#include "lib/down_tuner_params.h"
#include "platform/window/gui_editor.h"
#include "scope/scope.h"
#include "update_check/update_check.h"

namespace qb {

using EditorObject = window::GuiEditor<UiState>;

std::unique_ptr<fw::Editor> create_editor(std::shared_ptr<DownTunerParams> params, std::shared_ptr<Scope> scope) {
    std::shared_ptr<fw::EditorState> editor_state = params->editor_state;
    auto shared = std::make_shared<EditorObject::Shared>();
    shared->state = UiState::create();
    EditorObject::Steps steps;
    steps.build = std::make_shared<const EditorObject::Build>(build_editor);
    steps.watch = std::make_shared<const EditorObject::Watch>(
        [params, scope](UiState& ui) { return watch_editor(*params, *scope, ui); });
    steps.live_region = std::make_shared<const EditorObject::LiveRegion>(
        [scope](gui::Context& gui, const gui::Painter& painter, UiState& ui) {
            update_scope_strip(gui, painter, *scope, ui);
        });
    steps.live_underlay = std::make_shared<const EditorObject::LiveRegion>(
        [](gui::Context& gui, const gui::Painter& painter, UiState&) { paint_scope_underlay(gui, painter); });
    // Not when the plug-in is made: hosts make plug-ins that never show an
    // editor (a scan, a session without the window), and they should not pay
    // for it. From the host's announcement on, the fonts and the logo are
    // rasterised, once per process, while the window and its renderer start.
    steps.prepare = std::make_shared<const EditorObject::Prepare>([] {
        gui::FontAtlas::prepare_in_background(editor_font_definitions(), editor_text_sizes(),
                                              [] { embedded_logo_image(); });
    });
    steps.update =
        std::make_shared<const EditorObject::Update>([params = std::move(params), scope = std::move(scope)](
                                                         gui::Context& gui, fw::EditorContext& context, UiState& ui) {
            update_editor(*params, *scope, gui, context, ui);
        });
    return std::make_unique<EditorObject>(std::move(editor_state), std::move(shared), std::move(steps));
}

void stop_preparing_editors(std::chrono::steady_clock::time_point deadline) {
    gui::FontAtlas::stop_background(deadline);
}

void build_editor(gui::Context& gui, UiState& ui) {
    gui.set_fonts(editor_font_definitions(), editor_text_sizes());
    apply_theme(gui.style());
    start_update_check();
    // The previous opening's texture went with its window; this one is new.
    ui.logo = load_logo(gui, embedded_logo_image());
    // A drag the last window was closed in was ended with it.
    ui.sent.clear();
}

void update_editor(const DownTunerParams& params, const Scope& scope, gui::Context& gui, fw::EditorContext& context,
                   UiState& ui) {
    Panel panel{gui, gui.layer_painter()};
    panel.painter.rect_filled(gui::Rect{{0.0f, 0.0f}, gui.screen_size()}, 0.0f, PANEL_FILL);
    panel_contents(params, ui, scope, context, panel);
}

void panel_contents(const DownTunerParams& params, UiState& ui, const Scope& scope, fw::EditorContext& context,
                    Panel& panel) {
    draw_panel(panel, params, ui, scope, context);
}

}  // namespace qb
