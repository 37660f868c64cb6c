/*
 * Points the update check at the maker's versions list, trusting the system's roots.
 */
#include <string>

#include "base/product.h"
#include "update_check/update_endpoint.h"

namespace qb {

UpdateEndpoint update_endpoint() { return {std::string(MAKER_URL) + "/downloads/versions.json", {}}; }

}  // namespace qb
