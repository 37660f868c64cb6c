#pragma once
// The instance's editor services beyond the "clap.gui" table (gui.cpp): the
// size the host is given, resize requests, the host's timer and descriptor
// notifications, and the window without a screen.
#include <cstdint>
#include <utility>

#include "platform/clap/clap.h"

namespace qb {

class ClapWrapper;

// The editor's logical size times the scale, each side rounded half away
// from zero and saturated into u32.
std::pair<std::uint32_t, std::uint32_t> editor_size(ClapWrapper& wrapper);

// Asks the host to give the editor window the editor's current size; false
// without an editor object or without the host's "clap.gui".
bool request_editor_resize(ClapWrapper& wrapper);

// Closes the editor's windows, the embedded one and the one without a
// screen, as gui.destroy and the offscreen close do: the host's timer and
// descriptor go, open gestures end, and each window's context lets go of
// the instance.
void close_editor_windows(ClapWrapper& wrapper) noexcept;

const clap_plugin_timer_support_t* timer_support_table() noexcept;
const clap_plugin_posix_fd_support_t* posix_fd_support_table() noexcept;

}  // namespace qb
