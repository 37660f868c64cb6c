#pragma once
#include <chrono>
#include <memory>

#include "platform/framework/editor.h"

namespace qb {

class DownTuner;

// The instance's editor object, drawing the record's parameter set and scope;
// empty in a build without the editor.
std::unique_ptr<fw::Editor> make_editor(const DownTuner& record);

// Ends the work in the background that announcing an editor started, so
// that nothing of it runs when the library goes: what has not ended by the
// deadline is left to end in a library kept loaded. Nothing in a build
// without the editor.
void stop_editor_work(std::chrono::steady_clock::time_point deadline);

}  // namespace qb
