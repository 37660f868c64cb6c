#pragma once
// The test copy of the plug-in asks the versions list these variables name,
// trusting the certificate authority in the named file, so a test can load
// the library as a host does and still keep the check on loopback.

namespace qb::testsupport {

inline constexpr const char* VERSIONS_URL_VARIABLE = "QB_TEST_VERSIONS_URL";
inline constexpr const char* CA_FILE_VARIABLE = "QB_TEST_CA_FILE";

}  // namespace qb::testsupport
