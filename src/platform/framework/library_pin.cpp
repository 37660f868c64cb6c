#include "platform/framework/library_pin.h"

#include <dlfcn.h>

namespace qb::fw {

bool keep_this_library_loaded() noexcept {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&keep_this_library_loaded), &info) == 0 || !info.dli_fname) return false;
    // RTLD_NOLOAD finds the copy already mapped; RTLD_NODELETE marks it to
    // stay. The handle is never closed: it is the reference that keeps it.
    return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

}  // namespace qb::fw
