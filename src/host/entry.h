#pragma once
// The three functions of the exported clap_entry record.
#include <chrono>

#include "platform/clap/clap.h"

namespace qb {

// What the library's last deinit waits, all told, for the threads it asks to
// end (the update check's, the editor's rasterising ahead). A machine that
// runs them ends both well within it; one that does not may not get to them
// for seconds, while the host's main thread waits, so what has not ended by
// then is left to end by itself.
inline constexpr std::chrono::milliseconds UNLOAD_WAIT{40};

// For tests of the unload: another wait, from the next deinit on.
void set_unload_wait(std::chrono::milliseconds wait) noexcept;

bool CLAP_ABI entry_init(const char* plugin_path) noexcept;
void CLAP_ABI entry_deinit() noexcept;
const void* CLAP_ABI entry_get_factory(const char* factory_id) noexcept;

}  // namespace qb
