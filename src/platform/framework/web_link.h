#pragma once
// The one rule for a link that may reach the desktop's URL handler. Links can
// come from the network, so the window shell checks every link against it
// before opening one, and the update check before it keeps one.
#include <cstddef>
#include <string_view>

namespace qb::fw {

inline constexpr std::size_t MAX_WEB_LINK_BYTES = 4096;

// Exactly "https://" and something after it, at most MAX_WEB_LINK_BYTES, of
// well-formed UTF-8 with no control, format or separator character: another
// scheme (a local file, a custom handler) could make the handler run
// something, plain http would let anyone on the way change the page, a blank
// or a line break could split the link into more than the one argument the
// handler gets, and an invisible character or a direction override would
// show one address where another opens. Letters beyond ASCII pass.
bool is_openable_web_link(std::string_view url);

}  // namespace qb::fw
