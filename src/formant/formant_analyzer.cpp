#include "formant/formant_analyzer.h"

#include <algorithm>

#include "base/convert.h"

namespace qb {

void FormantAnalyzer::configure(float sample_rate) {
    const std::uint64_t length = whole_part_u64(0.0213f * sample_rate);
    frame.assign(length, 0.0f);
    hop = std::max<std::uint64_t>(1, whole_part_u64(0.0027f * sample_rate));
    reset();
}

void FormantAnalyzer::reset() {
    coeffs.fill(0.0f);
    increments.fill(0.0f);
    countdown = hop;
    std::fill(frame.begin(), frame.end(), 0.0f);
}

}  // namespace qb
