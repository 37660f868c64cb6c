/*
 * Tracks, per parameter, the last normalised value the editor sent and what the parameter read
 * when it was sent, in a small vector searched by pointer. An entry is settled once its gesture is
 * closed and the parameter reads other than seen; base then falls back to the parameter, and
 * settle drops the entry.
 */
#include "editor/sent_values.h"

#include <algorithm>

namespace qb {
namespace {

// The value a gesture replaces: what the host set, without its modulation.
float current(const fw::Param& param) { return param.normalized_from_value(param.unmodulated_value()); }

}  // namespace

SentValues::Entry* SentValues::find(const fw::Param& param) {
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.param == &param; });
    return it == entries_.end() ? nullptr : &*it;
}

bool SentValues::settled(const Entry& e) { return !e.open && current(*e.param) != e.seen; }

float SentValues::base(const fw::Param& param) {
    const Entry* e = find(param);
    if (!e || settled(*e)) return current(param);
    return e->sent;
}

void SentValues::sent(const fw::Param& param, float normalized) {
    Entry* e = find(param);
    if (!e) {
        entries_.push_back(Entry{&param, normalized, current(param), false});
        return;
    }
    // A settled entry starts a new round: seen is taken afresh, so the new value counts as on its
    // way.
    if (settled(*e)) e->seen = current(param);
    e->sent = normalized;
}

void SentValues::open(const fw::Param& param) {
    const float from = base(param);
    Entry* e = find(param);
    if (!e) {
        entries_.push_back(Entry{&param, from, current(param), true});
        return;
    }
    e->sent = from;
    e->seen = current(param);
    e->open = true;
}

void SentValues::close(const fw::Param& param) {
    Entry* e = find(param);
    if (!e) return;
    e->open = false;
    // From here on the parameter changing means the drag's last value arrived.
    e->seen = current(param);
}

void SentValues::settle() {
    std::erase_if(entries_, [](const Entry& e) { return settled(e); });
}

}  // namespace qb
