// The "clap.gui" extension. The plug-in embeds its editor in an X11 window of
// the host. The editor itself is not built yet: the size queries answer the
// editor state's size, and creating or parenting a window answers false.
#include <cstring>
#include <string_view>

#include "base/convert.h"
#include "host/callbacks.h"
#include "host/clap_wrapper.h"

namespace qb {
namespace {

constexpr const char* EDITOR_API = CLAP_WINDOW_API_X11;

bool is_editor_api(const char* api) { return api && std::string_view(api) == EDITOR_API; }

// The size the host sees: the editor's logical size times the scale, rounded
// half away from zero and saturated into u32.
void editor_size(const ClapWrapper& w, std::uint32_t& width, std::uint32_t& height) {
    const fw::EditorState& state = *w.params->editor_state;
    width = round_half_away_u32(static_cast<double>(static_cast<float>(state.width()) * w.editor_link.editor_scale));
    height = round_half_away_u32(static_cast<double>(static_cast<float>(state.height()) * w.editor_link.editor_scale));
}

bool CLAP_ABI gui_is_api_supported(const clap_plugin_t* plugin, const char* api, bool is_floating) noexcept {
    return ClapWrapper::from(plugin) && is_editor_api(api) && !is_floating;
}

bool CLAP_ABI gui_get_preferred_api(const clap_plugin_t* plugin, const char** api, bool* is_floating) noexcept {
    if (!ClapWrapper::from(plugin) || !api || !is_floating) return false;
    *api = EDITOR_API;
    *is_floating = false;
    return true;
}

bool CLAP_ABI gui_create(const clap_plugin_t*, const char*, bool) noexcept { return false; }

void CLAP_ABI gui_destroy(const clap_plugin_t*) noexcept {}

bool CLAP_ABI gui_set_scale(const clap_plugin_t*, double) noexcept { return false; }

bool CLAP_ABI gui_get_size(const clap_plugin_t* plugin, std::uint32_t* width, std::uint32_t* height) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w || !width || !height) return false;
    editor_size(*w, *width, *height);
    return true;
}

bool CLAP_ABI gui_can_resize(const clap_plugin_t*) noexcept { return false; }

bool CLAP_ABI gui_get_resize_hints(const clap_plugin_t*, clap_gui_resize_hints_t*) noexcept { return false; }

bool CLAP_ABI gui_adjust_size(const clap_plugin_t*, std::uint32_t*, std::uint32_t*) noexcept { return false; }

bool CLAP_ABI gui_set_size(const clap_plugin_t* plugin, std::uint32_t width, std::uint32_t height) noexcept {
    ClapWrapper* w = ClapWrapper::from(plugin);
    if (!w) return false;
    std::uint32_t own_width = 0, own_height = 0;
    editor_size(*w, own_width, own_height);
    return width == own_width && height == own_height;
}

bool CLAP_ABI gui_set_parent(const clap_plugin_t*, const clap_window_t*) noexcept { return false; }

bool CLAP_ABI gui_set_transient(const clap_plugin_t*, const clap_window_t*) noexcept { return false; }

void CLAP_ABI gui_suggest_title(const clap_plugin_t*, const char*) noexcept {}

bool CLAP_ABI gui_show(const clap_plugin_t*) noexcept { return false; }

bool CLAP_ABI gui_hide(const clap_plugin_t*) noexcept { return false; }

constexpr clap_plugin_gui_t GUI_TABLE = {
    gui_is_api_supported, gui_get_preferred_api, gui_create,   gui_destroy,       gui_set_scale,
    gui_get_size,         gui_can_resize,        gui_get_resize_hints, gui_adjust_size, gui_set_size,
    gui_set_parent,       gui_set_transient,     gui_suggest_title,    gui_show,        gui_hide,
};

}  // namespace

const clap_plugin_gui_t* gui_table() noexcept { return &GUI_TABLE; }

}  // namespace qb
