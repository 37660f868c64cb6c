#pragma once
// Host modulation on top of host automation. CLAP hosts send a parameter's
// value and a modulation offset separately; the offset must ride on whatever
// value automation, the editor or a state load sets later. The parameter
// objects hold one value each, which the audio path and get_value read, so the
// objects here hold the sum, and this table keeps the unmodulated value and
// the offset beside them.
//
// A parameter written from elsewhere (a state load writes the objects
// directly) is recognised because its value no longer matches the one this
// table last wrote; that value is then taken as the new unmodulated value.
#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/framework/param.h"

namespace qb {

class ParamModulation {
  public:
    explicit ParamModulation(const std::vector<fw::Param*>& params);
    ParamModulation(const ParamModulation&) = delete;
    ParamModulation& operator=(const ParamModulation&) = delete;

    // A new unmodulated normalised value. False, and nothing changes, when it
    // is not finite or leaves the unmodulated value as it was.
    bool set_value(fw::Param& param, float normalized);
    // A new normalised modulation offset. False, and nothing changes, when it
    // is not finite or equals the offset in force.
    bool set_offset(fw::Param& param, float normalized);

    // The plain value without modulation: what a saved state should hold.
    float unmodulated_value(const fw::Param& param) const;
    float offset(const fw::Param& param) const;

  private:
    struct Slot {
        fw::Param* param = nullptr;
        std::atomic<float> base{0.0f};      // unmodulated plain value
        std::atomic<float> offset{0.0f};    // normalised
        std::atomic<float> written{0.0f};   // plain value this table last stored in the object
    };
    Slot* find(const fw::Param& param) const;
    void resync(Slot& slot) const;
    void apply(Slot& slot) const;

    std::unique_ptr<Slot[]> slots_;
    std::size_t count_ = 0;
};

}  // namespace qb
