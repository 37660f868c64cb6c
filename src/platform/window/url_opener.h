#pragma once
// Opens a web page in the user's browser through the desktop's URL handler.
#include <string_view>

namespace qb::window {

// Only addresses that fw::is_openable_web_link accepts are handed on, as one
// argument of the handler and never through a shell. False when refused or
// when the handler could not be started.
bool open_url(std::string_view url);

// Collects handlers that have finished; called once per frame.
void reap_url_handlers();

}  // namespace qb::window
