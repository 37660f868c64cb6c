/*
 * Gives each parameter a slot with its unmodulated value, its normalised offset and the plain
 * value last written into it. Each setter first resyncs the slot with its parameter, taking in any
 * value written from elsewhere. It then stores the new base or offset, and apply writes their
 * combination into the parameter. Slots sit in a fixed array sized at construction and are found
 * by linear search.
 */
#include "host/param_modulation.h"

#include <algorithm>
#include <cmath>

namespace qb {

ParamModulation::ParamModulation(const std::vector<fw::Param*>& params)
    : slots_(std::make_unique<Slot[]>(params.size())), count_(params.size()) {
    for (std::size_t i = 0; i < count_; ++i) {
        Slot& s = slots_[i];
        s.param = params[i];
        const float v = params[i]->value();
        s.base.store(v, std::memory_order_relaxed);
        s.written.store(v, std::memory_order_relaxed);
    }
}

ParamModulation::Slot* ParamModulation::find(const fw::Param& param) const {
    for (std::size_t i = 0; i < count_; ++i)
        if (slots_[i].param == &param) return &slots_[i];
    return nullptr;
}

void ParamModulation::resync(Slot& slot) const {
    const float current = slot.param->value();
    // A mismatch means something else wrote the parameter, so that value becomes the new base. The
    // stored offset is kept, and it goes back into the parameter on the caller's next apply.
    if (current != slot.written.load(std::memory_order_relaxed)) {
        slot.base.store(current, std::memory_order_relaxed);
        slot.written.store(current, std::memory_order_relaxed);
    }
}

void ParamModulation::apply(Slot& slot) const {
    fw::Param& p = *slot.param;
    const float base = slot.base.load(std::memory_order_relaxed);
    const float offset = slot.offset.load(std::memory_order_relaxed);
    if (offset == 0.0f) {
        // Without modulation the value goes in as it is, so no round trip
        // through the normalised scale can move it.
        p.set_value(base);
    } else {
        // The offset acts on the normalised scale. For example, a base that normalises to 0.9 with
        // an offset of 0.3 gives 1.2, which is clamped to 1.0.
        p.set_normalized(std::clamp(p.normalized_from_value(base) + offset, 0.0f, 1.0f));
    }
    // The value is read back from the parameter rather than computed, so it still matches in the
    // next resync after the parameter clamps or rounds what it was given.
    slot.written.store(p.value(), std::memory_order_relaxed);
}

bool ParamModulation::set_value(fw::Param& param, float normalized) {
    if (!std::isfinite(normalized)) return false;
    Slot* slot = find(param);
    if (slot == nullptr) return false;
    resync(*slot);
    const float v = param.value_from_normalized(normalized);
    if (v == slot->base.load(std::memory_order_relaxed)) return false;
    slot->base.store(v, std::memory_order_relaxed);
    apply(*slot);
    return true;
}

bool ParamModulation::set_offset(fw::Param& param, float normalized) {
    if (!std::isfinite(normalized)) return false;
    Slot* slot = find(param);
    if (slot == nullptr) return false;
    resync(*slot);
    if (normalized == slot->offset.load(std::memory_order_relaxed)) return false;
    slot->offset.store(normalized, std::memory_order_relaxed);
    apply(*slot);
    return true;
}

float ParamModulation::unmodulated_value(const fw::Param& param) const {
    const Slot* slot = find(param);
    const float current = param.value();
    // A parameter written since this table's last write carries no modulation to strip, so its
    // current value is returned.
    if (slot == nullptr || current != slot->written.load(std::memory_order_relaxed)) return current;
    return slot->base.load(std::memory_order_relaxed);
}

float ParamModulation::offset(const fw::Param& param) const {
    const Slot* slot = find(param);
    return slot == nullptr ? 0.0f : slot->offset.load(std::memory_order_relaxed);
}

}  // namespace qb
