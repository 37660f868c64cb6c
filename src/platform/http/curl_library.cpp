#include "platform/http/curl_library.h"

#include <dlfcn.h>

#include <string>
#include <type_traits>

#include "platform/framework/logger.h"

namespace qb::curl {
namespace {

void report(const std::string& what) {
    fw::log(fw::LogLevel::Warn, "https: " + what + "; no requests are made, so there is no update check");
}

}  // namespace

std::optional<Library> load_library(const char* soname) noexcept {
    try {
        // Never closed, and marked so for anyone who would: see library().
        void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!handle) {
            const char* error = dlerror();
            report(std::string("cannot load ") + soname + " (" + (error ? error : "unknown error") + ")");
            return std::nullopt;
        }
        Library functions{};
        bool complete = true;
        const auto resolve = [&](auto& slot, const char* name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(handle, name));
            if (!slot && complete) {
                report(std::string(soname) + " lacks " + name);
                complete = false;
            }
        };
        resolve(functions.global_init, "curl_global_init");
        resolve(functions.global_cleanup, "curl_global_cleanup");
        resolve(functions.easy_init, "curl_easy_init");
        resolve(functions.easy_cleanup, "curl_easy_cleanup");
        resolve(functions.easy_setopt, "curl_easy_setopt");
        resolve(functions.easy_getinfo, "curl_easy_getinfo");
        resolve(functions.multi_init, "curl_multi_init");
        resolve(functions.multi_cleanup, "curl_multi_cleanup");
        resolve(functions.multi_add_handle, "curl_multi_add_handle");
        resolve(functions.multi_remove_handle, "curl_multi_remove_handle");
        resolve(functions.multi_perform, "curl_multi_perform");
        resolve(functions.multi_info_read, "curl_multi_info_read");
        resolve(functions.multi_poll, "curl_multi_poll");
        resolve(functions.multi_wakeup, "curl_multi_wakeup");
        if (!complete) return std::nullopt;
        return functions;
    } catch (...) {
        return std::nullopt;
    }
}

const Library* library() noexcept {
    static const std::optional<Library> loaded = load_library(SONAME);
    return loaded ? &*loaded : nullptr;
}

}  // namespace qb::curl
