#include "update_check/versions_list.h"

#include <nlohmann/json.hpp>

#include "base/product.h"
#include "update_check/unicode_space.h"
#include "update_check/version_triple.h"

namespace qb {

std::string download_page(std::string url) {
    if (url.starts_with("https://")) return url;
    return std::string(MAKER_URL);
}

std::optional<UpdateInfo> read_versions_list(std::string_view body) {
    using Json = nlohmann::json;
    const Json root = Json::parse(body, nullptr, false);
    if (!root.is_object()) return std::nullopt;
    const auto entry = root.find("quillbend");
    if (entry == root.end() || !entry->is_object()) return std::nullopt;
    const auto version = entry->find("version");
    if (version == entry->end() || !version->is_string()) return std::nullopt;
    const std::string_view trimmed = trim_unicode_space(version->get_ref<const std::string&>());
    if (!parse_version(trimmed)) return std::nullopt;
    const auto url = entry->find("url");
    std::string page = url != entry->end() && url->is_string() ? url->get<std::string>() : std::string();
    return UpdateInfo{std::string(trimmed), download_page(std::move(page))};
}

}  // namespace qb
