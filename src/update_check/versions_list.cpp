/*
 * Reads the maker's versions list from JSON text. read_versions_list walks from the root to the
 * "quillbend" object and takes its "version" and "url". The version is trimmed and kept only if
 * is_listable_version accepts it. The url always goes through download_page, which keeps it or
 * falls back to MAKER_URL. A wrong shape anywhere on the version's path gives none, but a bad or
 * missing url does not.
 */
#include "update_check/versions_list.h"

#include <algorithm>

#include "base/product.h"
#include "platform/framework/web_link.h"
#include "update_check/shallow_json.h"
#include "update_check/unicode_space.h"
#include "update_check/version_triple.h"

namespace qb {

bool is_listable_version(std::string_view version) {
    // The length check comes first, so an overlong text is turned down before any character is
    // scanned.
    if (version.size() > MAX_LISTED_VERSION_BYTES) return false;
    const bool plain = std::all_of(version.begin(), version.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '+' ||
               c == '-';
    });
    // The character set alone lets through texts such as "1..2" or "-", so parse_version must
    // accept it as well; "1.0.2-beta" passes both checks.
    return plain && parse_version(version).has_value();
}

std::string download_page(std::string url) {
    if (url.size() <= MAX_DOWNLOAD_PAGE_BYTES && fw::is_openable_web_link(url)) return url;
    return std::string(MAKER_URL);
}

std::optional<UpdateInfo> read_versions_list(std::string_view body) {
    const nlohmann::json root = parse_shallow_json(body);
    if (!root.is_object()) return std::nullopt;
    const auto entry = root.find("quillbend");
    if (entry == root.end() || !entry->is_object()) return std::nullopt;
    const auto version = entry->find("version");
    if (version == entry->end() || !version->is_string()) return std::nullopt;
    const std::string_view trimmed = trim_unicode_space(version->get_ref<const std::string&>());
    if (!is_listable_version(trimmed)) return std::nullopt;
    const auto url = entry->find("url");
    // An absent or non-string url becomes an empty string and goes through download_page like any
    // other url.
    std::string page = url != entry->end() && url->is_string() ? url->get<std::string>() : std::string();
    return UpdateInfo{std::string(trimmed), download_page(std::move(page))};
}

}  // namespace qb
