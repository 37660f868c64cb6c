#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "update_check/update_info.h"

namespace qb {

// The download page to offer for a url the maker's list or our cache gave:
// only an https address is opened as it stands; anything else (plain http, a
// file, a script, a command) becomes the maker's own web address.
std::string download_page(std::string url);

// What the maker's versions list names under "quillbend": its "version",
// trimmed, when that is a string that reads as a version, with its download
// page. None when the text is not such a list.
std::optional<UpdateInfo> read_versions_list(std::string_view body);

}  // namespace qb
