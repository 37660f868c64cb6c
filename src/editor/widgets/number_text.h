#pragma once
// Numbers as the editor shows them: fixed decimals, always with a point
// (never a host locale's decimal comma).
#include <string>

namespace qb {

std::string fixed_text(float value, int decimals);

}  // namespace qb
