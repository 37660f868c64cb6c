/*
 * Tries each name in turn with dlopen, keeping the first handle that opens; when none opens, one
 * warning lists every name with its dlerror reason, as "a (reason) or b (reason)". Symbols are
 * then looked up with dlsym, and only the first missing one clears complete_ and is logged. Both
 * messages go through report, which adds the area and consequence around them.
 */
#include "platform/framework/dynamic_library.h"

#include <dlfcn.h>

#include "platform/framework/logger.h"

namespace qb::fw {

DynamicLibrary::DynamicLibrary(const char* soname, std::string_view area, std::string_view consequence) noexcept
    : DynamicLibrary({soname}, area, consequence) {}

DynamicLibrary::DynamicLibrary(std::initializer_list<const char*> sonames, std::string_view area,
                               std::string_view consequence) noexcept {
    // A throwing string operation is caught here, so the noexcept constructor ends quietly instead
    // of terminating.
    try {
        area_ = area;
        consequence_ = consequence;
        std::string failures;
        for (const char* soname : sonames) {
            // RTLD_LOCAL keeps its symbols out of the host's way; the handle
            // is never closed, and RTLD_NODELETE says so to anyone else who
            // opens it.
            handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
            if (handle_) {
                soname_ = soname;
                return;
            }
            const char* error = dlerror();
            if (!failures.empty()) failures += " or ";
            failures += std::string(soname) + " (" + (error ? error : "unknown error") + ")";
        }
        report("cannot load " + failures);
    } catch (...) {
    }
}

void* DynamicLibrary::address_of(const char* symbol) noexcept {
    if (!handle_) return nullptr;
    void* address = dlsym(handle_, symbol);
    // Clearing complete_ before reporting keeps later misses from logging again.
    if (!address && complete_) {
        complete_ = false;
        report(soname_ + " lacks " + symbol);
    }
    return address;
}

void DynamicLibrary::report(const std::string& what) noexcept {
    try {
        log(LogLevel::Warn, area_ + ": " + what + "; " + consequence_);
    } catch (...) {
    }
}

}  // namespace qb::fw
