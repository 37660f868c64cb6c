#pragma once
#include <string>

namespace qb {

// Where the update check asks and whom it trusts.
struct UpdateEndpoint {
    std::string versions_url;
    // Empty: the system's trusted roots.
    std::string ca_file;
};

// The plug-in links the maker's versions list (update_check/endpoint/); the
// tests link a local server of their own instead, so no test build can reach
// the maker and the plug-in carries no way to be pointed elsewhere.
UpdateEndpoint update_endpoint();

}  // namespace qb
