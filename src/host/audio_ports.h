#pragma once
// The two audio configurations the plug-in offers: stereo (the default) and
// mono, each one main input and one main output port.
#include <array>
#include <cstdint>

#include "lib/stream_types.h"

namespace qb {

inline constexpr std::array<AudioLayout, 2> PORT_LAYOUTS = {AudioLayout{2, 2}, AudioLayout{1, 1}};

// "Stereo" or "Mono"; the layouts carry no names of their own.
const char* layout_name(const AudioLayout& layout) noexcept;

// The CLAP port type of a channel count: "mono", "stereo", or null.
const char* port_type_for(std::uint32_t channels) noexcept;

}  // namespace qb
