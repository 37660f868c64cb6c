#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "update_check/update_info.h"

namespace qb {

inline constexpr std::size_t MAX_LISTED_VERSION_BYTES = 32;
inline constexpr std::size_t MAX_DOWNLOAD_PAGE_BYTES = 2048;

// Whether a version the maker's list or our cache gave is one to take: it
// reads as a version and is at most MAX_LISTED_VERSION_BYTES of digits, ASCII
// letters, '.', '+' and '-'. The editor shows it in a small button and a
// tooltip, so line breaks, control characters or thousands of bytes there
// would show as a broken corner or worse.
bool is_listable_version(std::string_view version);

// The download page to offer for a url the maker's list or our cache gave:
// only a link the window shell would open, of at most
// MAX_DOWNLOAD_PAGE_BYTES, is kept as it stands; anything else (plain http, a
// file, a script, a command, blanks, an endless address) becomes the maker's
// own web address.
std::string download_page(std::string url);

// What the maker's versions list names under "quillbend": its "version",
// trimmed, when that is a string that is_listable_version accepts, with its
// download page. None when the text is not such a list.
std::optional<UpdateInfo> read_versions_list(std::string_view body);

}  // namespace qb
