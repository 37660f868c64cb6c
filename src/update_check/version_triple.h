#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qb {

// A version as major, minor and patch, compared in that order.
struct VersionTriple {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;

    auto operator<=>(const VersionTriple&) const = default;
};

// "1", "1.4" and "1.0.3" read with missing parts as 0; a pre-release or build
// suffix after '-' or '+' is ignored, so "1.0.2-beta" is 1.0.2. Anything else
// (a fourth part, an empty part, a sign, a space, a letter, a part that does
// not fit 64 bits) is none.
std::optional<VersionTriple> parse_version(std::string_view text);

// Whether the text reads as a version above the plug-in's own.
bool is_newer_than_ours(std::string_view version);

}  // namespace qb
