// The test copy's wait in its last deinit, set when the library loads
// (support/unload_wait.h).
#include "support/unload_wait.h"

#include <chrono>
#include <cstdlib>

#include "host/entry.h"

namespace qb::testsupport {
namespace {

[[maybe_unused]] const bool g_wait_set = [] {
    const char* wait = std::getenv(UNLOAD_WAIT_VARIABLE);
    if (wait && *wait) set_unload_wait(std::chrono::milliseconds(std::atoll(wait)));
    return true;
}();

}  // namespace
}  // namespace qb::testsupport
