#pragma once
#include <chrono>
#include <string>

namespace qb {

inline constexpr std::chrono::seconds UPDATE_TIMEOUT{5};

// Where the update check asks, whom it trusts and how long it waits.
struct UpdateEndpoint {
    std::string versions_url;
    // Empty: the system's trusted roots.
    std::string ca_file;
    // The whole request, name lookup included.
    std::chrono::milliseconds timeout = UPDATE_TIMEOUT;
};

// The plug-in links the maker's versions list (update_check/endpoint/); the
// tests link a local server of their own instead, so no test build can reach
// the maker and the plug-in carries no way to be pointed elsewhere.
UpdateEndpoint update_endpoint();

}  // namespace qb
