#pragma once
// The toolkit keeps its current context in one process-wide variable, and
// every allocation it makes, on any thread, reads it and counts itself in
// that context. Whatever of ours touches the toolkit therefore holds this
// lock: a window's context from its making to its end and through each of
// its frames, and an atlas rasterised on a thread of its own. Recursive, so
// a frame may make what it needs without caring who holds it already.
#include <mutex>

namespace qb::gui {

std::recursive_mutex& toolkit_mutex();

}  // namespace qb::gui
