// The test programs' stand-in for the maker's address: the update check's
// library leaves update_endpoint() to whoever links it.
#include "update_check/local_endpoint.h"

#include <mutex>

#include "update_check/update_endpoint.h"

namespace qb {
namespace {

std::mutex endpoint_mutex;
// Port 9 on loopback is the discard service: refused, never answered.
UpdateEndpoint endpoint{"https://127.0.0.1:9/downloads/versions.json", "/nonexistent/ca.pem"};

}  // namespace

UpdateEndpoint update_endpoint() {
    std::lock_guard lock(endpoint_mutex);
    return endpoint;
}

void test::point_update_check_at(std::string versions_url, std::string ca_file) {
    std::lock_guard lock(endpoint_mutex);
    endpoint = {std::move(versions_url), std::move(ca_file)};
}

}  // namespace qb
