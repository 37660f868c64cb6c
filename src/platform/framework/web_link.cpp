#include "platform/framework/web_link.h"

#include <algorithm>

namespace qb::fw {

bool is_openable_web_link(std::string_view url) {
    constexpr std::string_view SCHEME = "https://";
    // Exactly this prefix, so no other scheme, spelling or leading character
    // passes.
    if (!url.starts_with(SCHEME) || url.size() == SCHEME.size() || url.size() > MAX_WEB_LINK_BYTES) return false;
    return std::none_of(url.begin(), url.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F;
    });
}

}  // namespace qb::fw
