#pragma once
// The CLAP id of a parameter, derived from its text id so that it never
// changes between versions and a host's saved automation finds it again.
// Header-only: tools that talk to the built plug-in as a host derive the
// same ids without linking the host glue.
#include <cstdint>
#include <string_view>

namespace qb {

// h = h * 31 + byte over the text id's bytes, wrapping at 32 bits, then the
// top bit cleared.
constexpr std::uint32_t clap_param_id(std::string_view text_id) noexcept {
    std::uint32_t h = 0;
    for (char c : text_id) h = h * 31u + static_cast<unsigned char>(c);
    return h & 0x7fffffffu;
}

static_assert(clap_param_id("drop") == 3092207u);

}  // namespace qb
