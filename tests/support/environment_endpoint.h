#pragma once
// The test copy of the plug-in asks the versions list these variables name,
// trusting the certificate authority in the named file, so a test can load
// the library as a host does and still keep the check on loopback.

namespace qb::testsupport {

inline constexpr const char* VERSIONS_URL_VARIABLE = "QB_TEST_VERSIONS_URL";
inline constexpr const char* CA_FILE_VARIABLE = "QB_TEST_CA_FILE";
// The check's time limit in milliseconds; two minutes when not set, so no
// answer a test waits for is cut short on a busy machine.
inline constexpr const char* TIME_LIMIT_VARIABLE = "QB_TEST_TIME_LIMIT_MS";
// A named pipe: a check about to ask first reads it to its end, which waits
// until the test has opened it for writing and closed it again. A stand-in for a check stuck in the
// system where no stop reaches it (a stalled network file system).
inline constexpr const char* HOLD_PIPE_VARIABLE = "QB_TEST_HOLD_PIPE";

}  // namespace qb::testsupport
