/*
 * Parses up to three dot-separated runs of digits after cutting any suffix, and compares a listed
 * version with our own VERSION parsed the same way.
 */
#include "update_check/version_triple.h"

#include <array>
#include <charconv>

#include "base/product.h"

namespace qb {
namespace {

std::optional<std::uint64_t> parse_part(std::string_view part) {
    // from_chars alone would take a leading '-' or stop early; the whole part
    // must be digits.
    if (part.empty() || part.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // Also fails on a part too large for 64 bits.
    if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<VersionTriple> parse_version(std::string_view text) {
    // Everything from the first '-' or '+' is dropped, so 1.2.3-beta reads as 1.2.3.
    text = text.substr(0, text.find_first_of("-+"));
    std::array<std::uint64_t, 3> parts{};
    std::size_t count = 0;
    for (;;) {
        const std::size_t dot = text.find('.');
        // A fourth part fails the parse; fewer than three leave the missing ones at zero, so 1.4
        // reads as 1.4.0.
        if (count == parts.size()) return std::nullopt;
        const auto value = parse_part(text.substr(0, dot));
        if (!value) return std::nullopt;
        parts[count++] = *value;
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    return VersionTriple{parts[0], parts[1], parts[2]};
}

bool is_newer_than_ours(std::string_view version) {
    const auto theirs = parse_version(version);
    const auto ours = parse_version(VERSION);
    return theirs && ours && *theirs > *ours;
}

}  // namespace qb
