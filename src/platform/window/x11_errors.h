#pragma once
// X protocol errors on our own display connections are recorded, never fatal:
// a host may destroy its window while ours still sits in it. Xlib has one
// error handler per process, so ours passes every error of another
// connection on to the handler it replaced, which keeps the host's own
// handling (or Xlib's default) exactly as it was.
#include "platform/window/xlib.h"

namespace qb::window {

// Installs the handler with the first connection and puts the previous one
// back with the last, if nobody installed another since.
void watch_x_errors(Display* display);
void unwatch_x_errors(Display* display);

// The first error code recorded on the connection since the last call, or 0.
// Sync first so errors of requests already sent have arrived.
int take_x_error(Display* display);

}  // namespace qb::window
