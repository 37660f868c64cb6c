#pragma once
// The toolkit keeps its current context in one process-wide variable, and
// every allocation it makes, on any thread, reads it and counts itself in
// that context. Whatever of ours touches the toolkit therefore holds this
// lock: a window's context from its making to its end and through each of
// its frames. Recursive, so a frame may make what it needs without caring
// who holds it already.
//
// The one exception is a raster thread: a thread that builds font atlases
// ahead and must never hold up a window, so it holds no lock while it works.
// Its allocations go straight to the allocator and count in no context
// (the toolkit's atlas code reaches its context through nothing else), and
// it renders no further glyphs once asked to stop. This rests on the link
// routing the toolkit's allocation functions and the rasteriser's glyph
// rendering through here (src/CMakeLists.txt).
#include <atomic>
#include <mutex>

namespace qb::gui {

std::recursive_mutex& toolkit_mutex();

// Makes the calling thread a raster thread for the scope's life. The flag
// asks it to stop: from then on each face at a size it was about to render
// is left blank, so the atlas it is building must be thrown away.
class RasterThreadScope {
  public:
    explicit RasterThreadScope(const std::atomic<bool>& stop) noexcept;
    ~RasterThreadScope();
    RasterThreadScope(const RasterThreadScope&) = delete;
    RasterThreadScope& operator=(const RasterThreadScope&) = delete;
};

// For tests: run on a raster thread before each face at a size it renders,
// with the flag that asks it to stop; it may hold the thread there, a
// stand-in for a thread the system does not get round to running. Null for
// none, the default.
using RasterCheckpoint = void (*)(const std::atomic<bool>& stop);
void set_raster_checkpoint(RasterCheckpoint checkpoint) noexcept;

}  // namespace qb::gui
