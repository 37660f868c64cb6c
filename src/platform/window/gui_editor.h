#pragma once
// The framework's editor object: the window size, the editor's own state that
// outlives every window (behind a reader/writer lock, shared by the editor
// object and each open window), a build step run once per window opening and
// an update step run once per frame, each with that state held exclusively.
// Optionally a watch step, run every tick before the window decides whether
// to draw, that says how the picture stands (see FrameRunner), a step that
// paints the picture's live region alone, and one that paints what lies under
// it; and one that starts, once per process, what the first opening would
// otherwise do itself, as soon as an opening is in sight.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>

#include "platform/framework/editor.h"
#include "platform/framework/editor_state.h"
#include "platform/gui/context.h"
#include "platform/window/egl_offscreen.h"
#include "platform/window/x11_window.h"

namespace qb::window {

template <typename State>
class GuiEditor final : public fw::Editor {
  public:
    struct Shared {
        std::shared_mutex lock;
        State state;
    };
    using Build = std::function<void(gui::Context&, State&)>;
    using Update = std::function<void(gui::Context&, fw::EditorContext&, State&)>;
    using Watch = std::function<Picture(State&)>;
    using LiveRegion = std::function<void(gui::Context&, const gui::Painter&, State&)>;
    using Prepare = std::function<void()>;
    struct Steps {
        std::shared_ptr<const Build> build;
        std::shared_ptr<const Update> update;
        // Both or neither: without them every tick draws a whole frame.
        std::shared_ptr<const Watch> watch;
        std::shared_ptr<const LiveRegion> live_region;
        // What lies under the live region's changing part; optional.
        std::shared_ptr<const LiveRegion> live_underlay;
        // Optional; called before every opening, so it must cost nothing
        // after its first call.
        std::shared_ptr<const Prepare> prepare;
    };

    GuiEditor(std::shared_ptr<fw::EditorState> editor_state, std::shared_ptr<Shared> shared, Steps steps,
              std::optional<float> scale = std::nullopt)
        : editor_state_(std::move(editor_state)), shared_(std::move(shared)), steps_(std::move(steps)), scale_(scale) {}

    std::pair<std::uint32_t, std::uint32_t> size() const override {
        return {editor_state_->width(), editor_state_->height()};
    }
    std::optional<float> scale() const override { return scale_; }
    bool can_open(fw::ParentKind kind) const override {
        return kind == fw::ParentKind::X11Window && X11Window::libraries_loaded();
    }
    void prepare_to_open() override {
        if (steps_.prepare) (*steps_.prepare)();
    }

    std::unique_ptr<fw::EditorWindow> open(const fw::ParentHandle& parent, std::shared_ptr<fw::EditorContext> context,
                                           std::shared_ptr<fw::HostEventLoop> loop) override {
        if (!can_open(parent.kind) || !context) return nullptr;
        prepare_to_open();
        const auto [w, h] = size();
        return X11Window::open(parent.value, w, h, make_client(std::move(context)), std::move(loop));
    }

    std::unique_ptr<fw::OffscreenEditorWindow> open_offscreen(std::shared_ptr<fw::EditorContext> context) override {
        if (!context) return nullptr;
        prepare_to_open();
        const auto [w, h] = size();
        return OffscreenWindow::open(w, h, make_client(std::move(context)));
    }

    // The editor draws from the parameters every frame; it needs no news.
    void param_value_changed(std::string_view, float) override {}
    void param_modulation_changed(std::string_view, float) override {}
    void param_values_changed() override {}

    const std::shared_ptr<Shared>& shared() const { return shared_; }

  private:
    class Client final : public WindowClient {
      public:
        Client(std::shared_ptr<fw::EditorState> editor_state, std::shared_ptr<Shared> shared, Steps steps,
               std::shared_ptr<fw::EditorContext> context)
            : editor_state_(std::move(editor_state)),
              shared_(std::move(shared)),
              steps_(std::move(steps)),
              context_(std::move(context)) {
            editor_state_->set_open(true);
        }
        ~Client() override { editor_state_->set_open(false); }
        void build(gui::Context& gui) override {
            std::unique_lock<std::shared_mutex> lock(shared_->lock);
            (*steps_.build)(gui, shared_->state);
        }
        std::optional<Picture> watch(gui::Context&) override {
            if (!steps_.watch || !steps_.live_region) return std::nullopt;
            std::unique_lock<std::shared_mutex> lock(shared_->lock);
            return (*steps_.watch)(shared_->state);
        }
        void frame(gui::Context& gui) override {
            std::unique_lock<std::shared_mutex> lock(shared_->lock);
            (*steps_.update)(gui, *context_, shared_->state);
        }
        void frame_live_region(gui::Context& gui, const gui::Painter& painter) override {
            std::unique_lock<std::shared_mutex> lock(shared_->lock);
            (*steps_.live_region)(gui, painter, shared_->state);
        }
        bool frame_live_underlay(gui::Context& gui, const gui::Painter& painter) override {
            if (!steps_.live_underlay) return false;
            std::unique_lock<std::shared_mutex> lock(shared_->lock);
            (*steps_.live_underlay)(gui, painter, shared_->state);
            return true;
        }
        void input_lost() override { context_->end_open_gestures(); }

      private:
        std::shared_ptr<fw::EditorState> editor_state_;
        std::shared_ptr<Shared> shared_;
        Steps steps_;
        std::shared_ptr<fw::EditorContext> context_;
    };

    std::unique_ptr<WindowClient> make_client(std::shared_ptr<fw::EditorContext> context) {
        return std::make_unique<Client>(editor_state_, shared_, steps_, std::move(context));
    }

    std::shared_ptr<fw::EditorState> editor_state_;
    std::shared_ptr<Shared> shared_;
    Steps steps_;
    std::optional<float> scale_;
};

}  // namespace qb::window
