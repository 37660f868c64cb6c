/*
 * Answers the CLAP audio-ports and audio-ports-config queries from the fixed PORT_LAYOUTS table
 * and the wrapper's current layout cell. The config calls index that table directly, with each
 * config id equal to its table index; config_select only stores the chosen layout, which
 * ports_count and ports_get read back on every call. Each layout yields at most one main input and
 * one main output port, derived from its channel counts. Both function tables are constants handed
 * out by address.
 */
#include "host/audio_ports.h"

#include <algorithm>
#include <cstring>

#include "host/callbacks.h"
#include "host/clap_wrapper.h"

namespace qb {
namespace {

// Copies at most size - 1 bytes and always terminates.
void copy_name(char (&out)[CLAP_NAME_SIZE], const char* text) {
    // Text as long as the buffer or longer is cut to CLAP_NAME_SIZE - 1 bytes, so out[n] stays
    // inside the array; text must not be null.
    const std::size_t n = std::min<std::size_t>(std::strlen(text), CLAP_NAME_SIZE - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

// A layout without input channels has no input port at all rather than a port with zero channels.
std::uint32_t input_port_count(const AudioLayout& layout) { return layout.main_input_channels > 0 ? 1u : 0u; }
std::uint32_t output_port_count(const AudioLayout& layout) { return layout.main_output_channels > 0 ? 1u : 0u; }

uint32_t CLAP_ABI config_count(const clap_plugin_t* plugin) noexcept {
    return ClapWrapper::from(plugin) ? static_cast<std::uint32_t>(PORT_LAYOUTS.size()) : 0u;
}

bool CLAP_ABI config_get(const clap_plugin_t* plugin, std::uint32_t index, clap_audio_ports_config_t* config) noexcept {
    // The index doubles as the config id, so this bound is all that keeps PORT_LAYOUTS[index] in
    // range.
    if (!ClapWrapper::from(plugin) || !config || index >= PORT_LAYOUTS.size()) return false;
    const AudioLayout& layout = PORT_LAYOUTS[index];
    // Zeroing first leaves every field not set below, and the tail of the name, at zero.
    std::memset(config, 0, sizeof(*config));
    config->id = index;
    copy_name(config->name, layout_name(layout));
    config->input_port_count = input_port_count(layout);
    config->output_port_count = output_port_count(layout);
    config->has_main_input = layout.main_input_channels > 0;
    config->main_input_channel_count = layout.main_input_channels;
    config->main_input_port_type = port_type_for(layout.main_input_channels);
    config->has_main_output = layout.main_output_channels > 0;
    config->main_output_channel_count = layout.main_output_channels;
    config->main_output_port_type = port_type_for(layout.main_output_channels);
    return true;
}

bool CLAP_ABI config_select(const clap_plugin_t* plugin, clap_id config_id) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w || config_id >= PORT_LAYOUTS.size()) return false;
    // CLAP allows a selection only while the plug-in is inactive. The audio
    // path follows the layout only from the next activation on, so a faulty
    // host that selects while active changes what the port queries answer but
    // never the buffers of the running activation.
    w->stream.current_layout.store(PORT_LAYOUTS[config_id]);
    return true;
}

uint32_t CLAP_ABI ports_count(const clap_plugin_t* plugin, bool is_input) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w) return 0;
    // Read once, so the count comes from a single stored layout even if config_select stores in
    // between.
    const AudioLayout layout = w->stream.current_layout.load();
    return is_input ? input_port_count(layout) : output_port_count(layout);
}

bool CLAP_ABI ports_get(const clap_plugin_t* plugin, std::uint32_t index, bool is_input,
                        clap_audio_port_info_t* info) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w || !info) return false;
    const AudioLayout layout = w->stream.current_layout.load();
    const std::uint32_t inputs = input_port_count(layout);
    const std::uint32_t outputs = output_port_count(layout);
    // With only main ports, each direction accepts index 0 alone, and none when the layout has no
    // port that way.
    if (index >= (is_input ? inputs : outputs)) return false;

    // Only main ports exist, so index 0 is the main port of its direction.
    std::memset(info, 0, sizeof(*info));
    const std::uint32_t channels = is_input ? layout.main_input_channels : layout.main_output_channels;
    // Inputs come first: in Stereo the input gets id 0 and the output id 1; without an input the
    // output gets id 0.
    info->id = is_input ? index : inputs + index;
    copy_name(info->name, is_input ? "Input" : "Output");
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    info->channel_count = channels;
    info->port_type = port_type_for(channels);
    // Each port names the other direction's id as its in-place partner (input to 1, output to 0),
    // or CLAP_INVALID_ID when that direction has no port.
    if (is_input)
        info->in_place_pair = outputs > 0 ? inputs : CLAP_INVALID_ID;
    else
        info->in_place_pair = inputs > 0 ? 0 : CLAP_INVALID_ID;
    return true;
}

constexpr clap_plugin_audio_ports_config_t CONFIG_TABLE = {config_count, config_get, config_select};
constexpr clap_plugin_audio_ports_t PORTS_TABLE = {ports_count, ports_get};

}  // namespace

const char* layout_name(const AudioLayout& layout) noexcept {
    if (layout.main_input_channels == 2 && layout.main_output_channels == 2) return "Stereo";
    if (layout.main_input_channels == 1 && layout.main_output_channels == 1) return "Mono";
    // Other channel pairs get an empty name; config_get only reaches this with the two table
    // layouts.
    return "";
}

const char* port_type_for(std::uint32_t channels) noexcept {
    if (channels == 1) return CLAP_PORT_MONO;
    if (channels == 2) return CLAP_PORT_STEREO;
    return nullptr;
}

const clap_plugin_audio_ports_config_t* audio_ports_config_table() noexcept { return &CONFIG_TABLE; }
const clap_plugin_audio_ports_t* audio_ports_table() noexcept { return &PORTS_TABLE; }

}  // namespace qb
