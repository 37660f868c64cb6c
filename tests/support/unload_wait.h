#pragma once
// The test copy of the plug-in can wait longer in its last deinit than the
// library's own short wait, for tests that show what the stop reaches: on a
// busy machine the threads it stops may take longer than that to end even
// when the stop reaches them.

namespace qb::testsupport {

// Milliseconds; the library's own wait when not set.
inline constexpr const char* UNLOAD_WAIT_VARIABLE = "QB_TEST_UNLOAD_WAIT_MS";

}  // namespace qb::testsupport
