#pragma once
// What the editor says about each mode's delay, in the header's badge and in
// the mode list. The delays are fixed figures for 48 kHz, not the engine's
// current latency: the badge names the mode's character, and a figure that
// moved with the sample rate would read as a different mode.
#include <cstdint>
#include <string>

namespace qb {

inline constexpr float STUDIO_PDC_MS = 12.5f;
inline constexpr float HQ_PDC_MS = 170.66667f;

// "● STUDIO // PDC 12.5 MS" and the like; a value that names no mode reads as Studio.
std::string header_badge_text(std::int32_t mode);

// The delay column of the mode list: "~20 MS", "~6 MS", "PDC 12.5", "PDC 171".
std::string row_badge_text(std::int32_t mode);

}  // namespace qb
