#pragma once
#include <string>

namespace qb::test {

// Points every update check in this test program at a local server and the
// test's own certificate authority. Until it is called, checks go to an
// address that nothing answers, so no test can reach the maker by accident.
void point_update_check_at(std::string versions_url, std::string ca_file);

}  // namespace qb::test
