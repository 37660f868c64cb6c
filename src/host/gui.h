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

const clap_plugin_timer_support_t* timer_support_table() noexcept;
const clap_plugin_posix_fd_support_t* posix_fd_support_table() noexcept;

}  // namespace qb
