/*
 * Implements every EditorContext call: gesture and value calls append a Call to the public calls
 * vector in arrival order, so a test can compare the whole sequence, while the rest refuse
 * resizing, return empty state and record nothing.
 */
#pragma once
// An editor context that records what the editor asks of the host side.
#include <string>
#include <vector>

#include "host/saved_state.h"
#include "platform/framework/editor_context.h"
#include "platform/framework/param.h"

namespace qb::testsupport {

class RecordingContext final : public fw::EditorContext {
  public:
    struct Call {
        std::string what;  // "begin", "value" or "end"
        std::string param;
        float value = 0.0f;
        bool operator==(const Call&) const = default;
    };

    std::uint32_t api_kind() const override { return 0; }
    bool request_resize() override { return false; }
    void begin_gesture(const fw::Param& p) override { calls.push_back({"begin", p.id()}); }
    void set_normalized(const fw::Param& p, float v) override { calls.push_back({"value", p.id(), v}); }
    void end_gesture(const fw::Param& p) override { calls.push_back({"end", p.id()}); }
    // Recorded with an empty param, so comparing with an expected Call still checks all three
    // fields.
    void end_open_gestures() override { calls.push_back({"end open gestures", ""}); }
    SavedState get_state() override { return {}; }
    void set_state(const SavedState&) override {}

    std::vector<Call> calls;
};

}  // namespace qb::testsupport
