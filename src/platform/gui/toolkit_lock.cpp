#include "platform/gui/toolkit_lock.h"

namespace qb::gui {

std::recursive_mutex& toolkit_mutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

}  // namespace qb::gui
