/*
 * Without QB_EDITOR both functions do no work: make_editor returns null, and stop_editor_work
 * ignores its deadline.
 */
#include "host/make_editor.h"

#include "lib/down_tuner.h"

#if QB_EDITOR
#include "editor/editor.h"
#endif

namespace qb {

std::unique_ptr<fw::Editor> make_editor([[maybe_unused]] const DownTuner& record) {
#if QB_EDITOR
    return create_editor(record.params, record.scope);
#else
    return nullptr;
#endif
}

void stop_editor_work([[maybe_unused]] std::chrono::steady_clock::time_point deadline) {
#if QB_EDITOR
    stop_preparing_editors(deadline);
#endif
}

}  // namespace qb
