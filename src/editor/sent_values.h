#pragma once
// What the editor last sent for each parameter it steps relative to its value
// (fine, low cut, mix and the drop knob's wheel).
//
// A sent value reaches the parameter only once the host has taken the
// gesture and the plug-in has applied it, which can be several frames later.
// A step that read the parameter back in the meantime would start from the
// old value and lose the steps sent since: a fast wheel would move one step
// where it turned three, and a slow drag, whose movement per frame is less
// than one cent, would never move fine at all. So a step starts from the
// value last sent, for as long as that value is still on its way: while the
// gesture that sent it is open, and afterwards until the parameter changes.
// Once it has changed (the sent value arrived, or the host set another one)
// the parameter is the start again.
#include <vector>

#include "platform/framework/param.h"

namespace qb {

class SentValues {
  public:
    // The normalised value the next relative step starts from.
    float base(const fw::Param& param);
    // A value the editor has just sent.
    void sent(const fw::Param& param, float normalized);
    // A drag's gesture: while it is open, every step starts from the last
    // value it sent, whatever the parameter reads.
    void open(const fw::Param& param);
    void close(const fw::Param& param);
    // Forgets the values that have arrived or been overtaken; once a frame.
    void settle();
    // A new window starts with nothing on its way.
    void clear() { entries_.clear(); }

  private:
    struct Entry {
        const fw::Param* param = nullptr;
        float sent = 0.0f;
        // The parameter's value when the first of the values still on their
        // way was sent: while it reads so, nothing has arrived yet.
        float seen = 0.0f;
        bool open = false;
    };
    Entry* find(const fw::Param& param);
    static bool settled(const Entry& e);

    std::vector<Entry> entries_;
};

}  // namespace qb
