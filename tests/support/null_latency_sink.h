#pragma once
// A latency sink for tests that run the audio path without a host to tell.
#include <cstdint>

#include "lib/stream_types.h"

namespace qb::testsupport {

struct NullSink final : LatencySink {
    void report_latency(std::uint32_t) noexcept override {}
};

}  // namespace qb::testsupport
