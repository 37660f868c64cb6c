#pragma once
// The host side of one open editor window: the editor's gestures become
// queued gesture events for the host, and the context holds the instance
// alive for as long as the window shows it.
//
// Every control's change passes through here, so this is where the host's
// view of the gestures is kept whole: one gesture per parameter at a time.
// A begin on a parameter whose gesture is open (the wheel turned during a
// drag) joins that gesture, and only the end that closes the outermost
// begin goes out; an end without a begin goes nowhere. Inside a gesture a
// value equal to the one it last sent is not sent again (a drag resting on
// one spot would repeat it every frame). A window that closes while a
// gesture is still open (a drag in progress) ends it as the context goes, so
// the host never sees a begin without its end.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "platform/framework/editor_context.h"

namespace qb {

class ClapWrapper;

class HostEditorContext final : public fw::EditorContext {
  public:
    explicit HostEditorContext(std::shared_ptr<ClapWrapper> wrapper) : wrapper_(std::move(wrapper)) {}
    ~HostEditorContext() override;
    HostEditorContext(const HostEditorContext&) = delete;
    HostEditorContext& operator=(const HostEditorContext&) = delete;

    std::uint32_t api_kind() const override { return 0; }
    bool request_resize() override;
    void begin_gesture(const fw::Param& param) override;
    // A stepped parameter (a choice or a switch) is queued as its exact
    // index, the normalised value times the step count rounded to the
    // nearest whole step, as the host's events carry it.
    void set_normalized(const fw::Param& param, float normalized) override;
    void end_gesture(const fw::Param& param) override;
    void end_open_gestures() override;
    SavedState get_state() override;
    void set_state(const SavedState& state) override;

  private:
    struct OpenGesture {
        // Begins not yet ended: the first went to the host, the rest joined it.
        int depth = 0;
        // The value last sent inside the gesture, on the host's scale.
        std::optional<double> last;
    };
    std::shared_ptr<ClapWrapper> wrapper_;
    // Gestures begun and not yet ended, by CLAP id.
    std::map<std::uint32_t, OpenGesture> open_;
};

}  // namespace qb
