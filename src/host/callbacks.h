#pragma once
// The CLAP callbacks of one instance and the extension tables it offers. Each
// group lives in its own file; the wrapper wires them into its records.
#include <cstdint>

#include "platform/clap/clap.h"

namespace qb {

// Activation, reset and processing state (activation.cpp).
bool CLAP_ABI clap_activate(const clap_plugin_t* plugin, double sample_rate, std::uint32_t min_frames,
                            std::uint32_t max_frames) noexcept;
void CLAP_ABI clap_deactivate(const clap_plugin_t* plugin) noexcept;
bool CLAP_ABI clap_start_processing(const clap_plugin_t* plugin) noexcept;
void CLAP_ABI clap_stop_processing(const clap_plugin_t* plugin) noexcept;
void CLAP_ABI clap_reset(const clap_plugin_t* plugin) noexcept;

// Host block processing (process.cpp).
clap_process_status CLAP_ABI clap_process(const clap_plugin_t* plugin, const clap_process_t* process) noexcept;

// Extension tables.
const clap_plugin_audio_ports_config_t* audio_ports_config_table() noexcept;  // audio_ports.cpp
const clap_plugin_audio_ports_t* audio_ports_table() noexcept;                // audio_ports.cpp
const clap_plugin_gui_t* gui_table() noexcept;                                // gui.cpp
const clap_plugin_latency_t* latency_table() noexcept;                        // fixed_extensions.cpp
const clap_plugin_params_t* params_table() noexcept;                          // params.cpp
const clap_plugin_remote_controls_t* remote_controls_table() noexcept;        // fixed_extensions.cpp
const clap_plugin_render_t* render_table() noexcept;                          // fixed_extensions.cpp
const clap_plugin_state_t* state_table() noexcept;                            // state.cpp
const clap_plugin_tail_t* tail_table() noexcept;                              // fixed_extensions.cpp

}  // namespace qb
