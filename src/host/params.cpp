// The "clap.params" extension: what the host learns about the eight
// parameters, their values and texts, and the flush of parameter changes
// outside a process call.
#include <string_view>

#include "host/callbacks.h"
#include "host/clap_wrapper.h"
#include "host/param_events.h"
#include "host/param_info.h"

namespace qb {
namespace {

std::uint32_t CLAP_ABI params_count(const clap_plugin_t* plugin) noexcept {
    const ClapWrapper* w = ClapWrapper::from(plugin);
    return w ? static_cast<std::uint32_t>(w->ids.clap_ids.size()) : 0;
}

bool CLAP_ABI params_get_info(const clap_plugin_t* plugin, std::uint32_t index, clap_param_info_t* info) noexcept {
    const ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w || !info || index >= w->ids.clap_ids.size()) return false;
    return guarded(false, [&] {
        const clap_id id = w->ids.clap_ids[index];
        const fw::Param* param = w->ids.find(id);
        if (!param) return false;
        const auto group = w->ids.group_by_clap_id.find(id);
        fill_param_info(*param, id, group == w->ids.group_by_clap_id.end() ? std::string_view{} : group->second, *info);
        return true;
    });
}

bool CLAP_ABI params_get_value(const clap_plugin_t* plugin, clap_id id, double* out) noexcept {
    const ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w || !out) return false;
    const fw::Param* param = w->ids.find(id);
    if (!param) return false;
    *out = param_host_value(*param);
    return true;
}

bool CLAP_ABI params_value_to_text(const clap_plugin_t* plugin, clap_id id, double value, char* out,
                                   std::uint32_t capacity) noexcept {
    const ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w || !out) return false;
    return guarded(false, [&] {
        const fw::Param* param = w->ids.find(id);
        if (!param) return false;
        param_value_to_text(*param, value, out, capacity);
        return true;
    });
}

bool CLAP_ABI params_text_to_value(const clap_plugin_t* plugin, clap_id id, const char* text, double* out) noexcept {
    const ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w || !text || !out) return false;
    return guarded(false, [&] {
        const fw::Param* param = w->ids.find(id);
        if (!param) return false;
        const std::optional<double> value = param_text_to_value(*param, std::string_view(text));
        if (!value) return false;
        *out = *value;
        return true;
    });
}

// Outside processing the host sends its parameter changes here and collects
// the editor's gestures; transport events mean nothing without audio.
void CLAP_ABI params_flush(const clap_plugin_t* plugin, const clap_input_events_t* in,
                           const clap_output_events_t* out) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w) return;
    // What the main thread applied for the editor goes out before the host's
    // own changes are taken, so both sides end on the same values.
    report_applied_gestures(*w, in, out);
    if (in != nullptr && in->size != nullptr && in->get != nullptr) {
        const std::uint32_t n = in->size(in);
        for (std::uint32_t i = 0; i < n; ++i)
            if (const clap_event_header_t* event = in->get(in, i)) handle_input_event(*w, *event, nullptr);
    }
    if (out != nullptr) flush_output_events(*w, out, 0);
}

constexpr clap_plugin_params_t PARAMS_TABLE = {
    params_count, params_get_info, params_get_value, params_value_to_text, params_text_to_value, params_flush,
};

}  // namespace

const clap_plugin_params_t* params_table() noexcept { return &PARAMS_TABLE; }

}  // namespace qb
