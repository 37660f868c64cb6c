#pragma once
// Shared by the block-processing and parameter tests: the CLAP ids of all
// eight parameters and an instance on the dry path (engaged off, Live), where
// the output is exactly the routed input delayed by the reported latency, so
// the sample at which a change takes effect can be read off the output.
#include <cstdint>
#include <vector>

#include "host/host_fixture.h"

namespace qb::testhost {

// Host values of the input routing.
inline constexpr double ROUTE_STEREO = 0.0;
inline constexpr double ROUTE_LEFT = 1.0;
inline constexpr double ROUTE_RIGHT = 2.0;

// Exactly representable, different on the two channels and never repeating
// within a few blocks.
inline float test_left(std::uint64_t n) { return static_cast<float>(n % 1000 + 1) / 1024.0f; }
inline float test_right(std::uint64_t n) { return -static_cast<float>(n % 997 + 1) / 2048.0f; }

inline float routed(double routing, std::uint32_t channel, std::uint64_t n) {
    if (routing == ROUTE_LEFT) return test_left(n);
    if (routing == ROUTE_RIGHT) return test_right(n);
    return channel == 0 ? test_left(n) : test_right(n);
}

inline const clap_plugin_params_t* params_of(const clap_plugin_t* p) {
    return static_cast<const clap_plugin_params_t*>(p->get_extension(p, CLAP_EXT_PARAMS));
}

inline double host_value(const clap_plugin_t* p, clap_id id) {
    double v = -1.0;
    EXPECT_TRUE(params_of(p)->get_value(p, id, &v));
    return v;
}
inline double host_value(const PluginInstance& p, clap_id id) { return host_value(p.get(), id); }

// Applies host values through clap_plugin_params.flush, as a host does
// outside processing.
inline void flush_values(const clap_plugin_t* p, const std::vector<std::pair<clap_id, double>>& values) {
    InputEvents in;
    for (const auto& [id, v] : values) in.param_value(0, id, v);
    params_of(p)->flush(p, in.clap(), nullptr);
}

// Live mode, engaged off, activated at 48 kHz and processing.
inline void start_dry_path(const clap_plugin_t* p) {
    flush_values(p, {{MODE_ID, MODE_LIVE}, {ENGAGED_ID, 0.0}});
    ASSERT_TRUE(p->activate(p, 48000.0, 1, 4096));
    ASSERT_TRUE(p->start_processing(p));
}
inline void start_dry_path(PluginInstance& p) { start_dry_path(p.get()); }

inline constexpr std::uint32_t DRY_LATENCY = 75;  // Live at 48 kHz

// Fills a block's input with the test signal starting at absolute sample `start`.
inline void fill_test_input(AudioBlock& block, std::uint32_t channels, std::uint32_t frames, std::uint64_t start) {
    for (std::uint32_t i = 0; i < frames; ++i) {
        block.input(0)[i] = test_left(start + i);
        if (channels > 1) block.input(1)[i] = test_right(start + i);
    }
}

}  // namespace qb::testhost
