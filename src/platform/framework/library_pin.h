#pragma once

namespace qb::fw {

// Keeps the shared object that holds this code mapped until the process
// ends, whatever the host unloads later. The last resort for a thread of
// ours that could not be stopped before the host lets go of the library.
// False when the dynamic loader would not do it.
bool keep_this_library_loaded() noexcept;

}  // namespace qb::fw
