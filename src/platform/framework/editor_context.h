#pragma once
// The editor's access to the host side, one per opened window: above all the
// parameter gestures by which every change of the editor reaches the host
// (begin, one or more normalised values, end). The host glue implements it.
#include <cstdint>

namespace qb {
struct SavedState;
}

namespace qb::fw {

class Param;

class EditorContext {
  public:
    virtual ~EditorContext() = default;

    // Which plug-in interface stands behind the context: 0 for CLAP.
    virtual std::uint32_t api_kind() const = 0;
    // Asks the host to give the window the editor's current size.
    virtual bool request_resize() = 0;
    virtual void begin_gesture(const Param& param) = 0;
    virtual void set_normalized(const Param& param, float normalized) = 0;
    virtual void end_gesture(const Param& param) = 0;
    // The window stopped showing, stopped drawing or is going: no gesture
    // still open can be finished by the user, so each ends now.
    virtual void end_open_gestures() {}
    virtual SavedState get_state() = 0;
    virtual void set_state(const SavedState& state) = 0;
};

}  // namespace qb::fw
