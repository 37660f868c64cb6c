#pragma once
// Opens a web page in the user's browser through the desktop's URL handler.
#include <string_view>

namespace qb::window {

// Only addresses that begin with "https://" and hold no blanks or control
// characters are handed on, as one argument of the handler and never through
// a shell: the address may come from the network, another scheme (a local
// file, a custom handler) could make the handler run something, and plain
// http would let anyone on the way change the page. False when refused or
// when the handler could not be started.
bool open_url(std::string_view url);

// Collects handlers that have finished; called once per frame.
void reap_url_handlers();

}  // namespace qb::window
