// The one symbol the library exports: hosts find the plug-in through it.
#include "host/entry.h"

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = {
    CLAP_VERSION_INIT,
    qb::entry_init,
    qb::entry_deinit,
    qb::entry_get_factory,
};
