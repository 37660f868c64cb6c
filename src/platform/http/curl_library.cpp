/*
 * Opens libcurl at run time and resolves each function the client uses into a Library of function
 * pointers. Loading fails as a whole if any function is missing. library() does this once per
 * process and keeps the result.
 */
#include "platform/http/curl_library.h"

#include "platform/framework/dynamic_library.h"

namespace qb::curl {

std::optional<Library> load_library(const char* soname) noexcept {
    fw::DynamicLibrary curl(soname, "https", "no requests are made, so there is no update check");
    Library functions{};
    curl.resolve(functions.global_init, "curl_global_init");
    curl.resolve(functions.global_cleanup, "curl_global_cleanup");
    curl.resolve(functions.easy_init, "curl_easy_init");
    curl.resolve(functions.easy_cleanup, "curl_easy_cleanup");
    curl.resolve(functions.easy_setopt, "curl_easy_setopt");
    curl.resolve(functions.easy_getinfo, "curl_easy_getinfo");
    curl.resolve(functions.multi_init, "curl_multi_init");
    curl.resolve(functions.multi_cleanup, "curl_multi_cleanup");
    curl.resolve(functions.multi_add_handle, "curl_multi_add_handle");
    curl.resolve(functions.multi_remove_handle, "curl_multi_remove_handle");
    curl.resolve(functions.multi_perform, "curl_multi_perform");
    curl.resolve(functions.multi_info_read, "curl_multi_info_read");
    curl.resolve(functions.multi_poll, "curl_multi_poll");
    curl.resolve(functions.multi_wakeup, "curl_multi_wakeup");
    // One missing function makes the whole library unavailable, rather than leaving a null pointer
    // to call.
    if (!curl.complete()) return std::nullopt;
    return functions;
}

const Library* library() noexcept {
    // As a function-local static, the load runs once even with concurrent first callers. A failure
    // is kept too, so later calls do not retry.
    static const std::optional<Library> loaded = load_library(SONAME);
    return loaded ? &*loaded : nullptr;
}

}  // namespace qb::curl
