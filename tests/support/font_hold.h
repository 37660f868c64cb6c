#pragma once
// The test copy of the plug-in can hold its rasterising ahead mid-way, the
// stand-in for a thread that the system does not get round to running.

namespace qb::testsupport {

// A named pipe. At the fifth face it renders (past the toolkit's own atlas,
// inside the editor's fonts), the first raster thread of a load opens it
// for reading, so that a test's writer can open it and knows the thread is
// held there, and waits until it is asked to stop and the writer has closed
// the pipe again: a writer that keeps it open past the stop stands for a
// system that does not run the thread.
inline constexpr const char* HOLD_FONTS_VARIABLE = "QB_TEST_HOLD_FONTS";
inline constexpr int HELD_AT_FACE = 5;

}  // namespace qb::testsupport
