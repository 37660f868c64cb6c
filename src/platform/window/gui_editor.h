#pragma once
// The framework's editor object: the window size, the editor's own state that
// outlives every window (behind a reader/writer lock, shared by the editor
// object and each open window), a build step run once per window opening and
// an update step run once per frame, each with that state held exclusively.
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

    GuiEditor(std::shared_ptr<fw::EditorState> editor_state, std::shared_ptr<Shared> shared,
              std::shared_ptr<const Build> build, std::shared_ptr<const Update> update,
              std::optional<float> scale = std::nullopt)
        : editor_state_(std::move(editor_state)),
          shared_(std::move(shared)),
          build_(std::move(build)),
          update_(std::move(update)),
          scale_(scale) {}

    std::pair<std::uint32_t, std::uint32_t> size() const override {
        return {editor_state_->width(), editor_state_->height()};
    }
    std::optional<float> scale() const override { return scale_; }
    bool can_open(fw::ParentKind kind) const override { return kind == fw::ParentKind::X11Window; }

    std::unique_ptr<fw::EditorWindow> open(const fw::ParentHandle& parent, std::shared_ptr<fw::EditorContext> context,
                                           std::shared_ptr<fw::HostEventLoop> loop) override {
        if (!can_open(parent.kind) || !context) return nullptr;
        const auto [w, h] = size();
        return X11Window::open(parent.value, w, h, make_client(std::move(context)), std::move(loop));
    }

    std::unique_ptr<fw::OffscreenEditorWindow> open_offscreen(std::shared_ptr<fw::EditorContext> context) override {
        if (!context) return nullptr;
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
        Client(std::shared_ptr<fw::EditorState> editor_state, std::shared_ptr<Shared> shared,
               std::shared_ptr<const Build> build, std::shared_ptr<const Update> update,
               std::shared_ptr<fw::EditorContext> context)
            : editor_state_(std::move(editor_state)),
              shared_(std::move(shared)),
              build_(std::move(build)),
              update_(std::move(update)),
              context_(std::move(context)) {
            editor_state_->set_open(true);
        }
        ~Client() override { editor_state_->set_open(false); }
        void build(gui::Context& gui) override {
            std::unique_lock<std::shared_mutex> lock(shared_->lock);
            (*build_)(gui, shared_->state);
        }
        void frame(gui::Context& gui) override {
            std::unique_lock<std::shared_mutex> lock(shared_->lock);
            (*update_)(gui, *context_, shared_->state);
        }

      private:
        std::shared_ptr<fw::EditorState> editor_state_;
        std::shared_ptr<Shared> shared_;
        std::shared_ptr<const Build> build_;
        std::shared_ptr<const Update> update_;
        std::shared_ptr<fw::EditorContext> context_;
    };

    std::unique_ptr<WindowClient> make_client(std::shared_ptr<fw::EditorContext> context) {
        return std::make_unique<Client>(editor_state_, shared_, build_, update_, std::move(context));
    }

    std::shared_ptr<fw::EditorState> editor_state_;
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<const Build> build_;
    std::shared_ptr<const Update> update_;
    std::optional<float> scale_;
};

}  // namespace qb::window
