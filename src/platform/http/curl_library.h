#pragma once
// libcurl, loaded when the first client is made rather than with the plug-in:
// a host that scans plug-ins maps every library a plug-in needs into its own
// process, and libcurl brings about forty more (TLS, Kerberos, LDAP, SSH...)
// that only a request needs. The header gives the types and constants; the
// functions come from here.
#include <curl/curl.h>

#include <optional>

namespace qb::curl {

// The functions of libcurl the client uses.
struct Library {
    decltype(&curl_global_init) global_init;
    decltype(&curl_global_cleanup) global_cleanup;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_multi_init) multi_init;
    decltype(&curl_multi_cleanup) multi_cleanup;
    decltype(&curl_multi_add_handle) multi_add_handle;
    decltype(&curl_multi_remove_handle) multi_remove_handle;
    decltype(&curl_multi_perform) multi_perform;
    decltype(&curl_multi_info_read) multi_info_read;
    decltype(&curl_multi_poll) multi_poll;
    decltype(&curl_multi_wakeup) multi_wakeup;
};

inline constexpr const char* SONAME = "libcurl.so.4";

// The system's libcurl, loaded on the first call and kept for the life of the
// process: a name lookup that a transfer left behind may still be running in
// it. Null, with one line in the log, when the library or one of its
// functions is missing. Any thread.
const Library* library() noexcept;

// The loading step itself, by library name; library() runs it once with
// SONAME.
std::optional<Library> load_library(const char* soname) noexcept;

}  // namespace qb::curl
