#pragma once
// The three functions of the exported clap_entry record.
#include "platform/clap/clap.h"

namespace qb {

bool CLAP_ABI entry_init(const char* plugin_path) noexcept;
void CLAP_ABI entry_deinit() noexcept;
const void* CLAP_ABI entry_get_factory(const char* factory_id) noexcept;

}  // namespace qb
