#pragma once
// The editor object of one plug-in instance. Only the framework's interface
// shows here, so the host glue sees nothing of the toolkit or the window shell.
#include <chrono>
#include <memory>

#include "platform/framework/editor.h"

namespace qb {

class DownTunerParams;
class Scope;

// Built once per instance; the handles move into the frame step.
std::unique_ptr<fw::Editor> create_editor(std::shared_ptr<DownTunerParams> params, std::shared_ptr<Scope> scope);

// Stops the rasterising that an editor's announcement started, for the
// library is about to go; waits for its thread until the deadline at the
// most, and leaves one that has not ended by then in a library kept loaded.
// A window opened later makes what it left undone.
void stop_preparing_editors(std::chrono::steady_clock::time_point deadline);

}  // namespace qb
