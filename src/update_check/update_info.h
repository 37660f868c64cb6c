#pragma once
#include <string>

namespace qb {

// A newer version than ours that the maker lists, and the page to get it.
struct UpdateInfo {
    std::string version;
    std::string url;

    bool operator==(const UpdateInfo&) const = default;
};

}  // namespace qb
