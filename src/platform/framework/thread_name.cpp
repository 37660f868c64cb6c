/*
 * Gives the calling thread a name, cut by bytes to the length the platform's pthread_setname_np
 * accepts.
 */
#include "platform/framework/thread_name.h"

#include <pthread.h>

#include <algorithm>
#include <string>

namespace qb::fw {
namespace {

#ifdef __APPLE__
constexpr std::size_t MAX_NAME_BYTES = 63;
#else
constexpr std::size_t MAX_NAME_BYTES = 15;
#endif

}  // namespace

void name_current_thread(std::string_view name) noexcept {
    // Making the copy can throw on allocation; the catch keeps the function noexcept.
    try {
        // The std::string copy adds the terminating null that c_str needs and a string_view does
        // not carry.
        const std::string cut(name.substr(0, std::min(name.size(), MAX_NAME_BYTES)));
#ifdef __APPLE__
        // The macOS call names only the calling thread and takes no thread argument.
        pthread_setname_np(cut.c_str());
#else
        pthread_setname_np(pthread_self(), cut.c_str());
#endif
    } catch (...) {
        // An unnamed thread works just as well.
    }
}

}  // namespace qb::fw
