#include "update_check/check_for_update.h"

#include <string>

#include "base/product.h"
#include "platform/framework/utf8.h"
#include "update_check/update_cache.h"
#include "update_check/version_triple.h"
#include "update_check/versions_list.h"

namespace qb {
namespace {

std::optional<std::uint64_t> unix_now() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::floor<std::chrono::seconds>(since_epoch).count();
    if (seconds < 0) return std::nullopt;
    return static_cast<std::uint64_t>(seconds);
}

std::optional<UpdateInfo> if_newer(std::optional<UpdateInfo> listed) {
    if (listed && is_newer_than_ours(listed->version)) return listed;
    return std::nullopt;
}

// A cache counts while its answer is under a day old. A "checked" up to a day
// ahead is taken as a clock that was set back a little and counts as fresh;
// one further ahead came from a broken clock or a damaged file and would
// silence the check for good, so it counts as no cache.
bool is_fresh(const UpdateCache& cache, std::uint64_t now) {
    if (cache.checked > now) return cache.checked - now <= UPDATE_CACHE_MAX_AGE;
    return now - cache.checked < UPDATE_CACHE_MAX_AGE;
}

}  // namespace

std::unique_ptr<HttpsClient> http_agent(const UpdateEndpoint& endpoint, TransferStop* stop) {
    HttpsSettings settings;
    settings.timeout = endpoint.timeout;
    settings.max_body_bytes = UPDATE_MAX_BODY_BYTES;
    settings.ca_file = endpoint.ca_file;
    settings.stop = stop;
    return HttpsClient::create(std::move(settings));
}

std::optional<UpdateInfo> check_for_update(const std::optional<std::filesystem::path>& cache_path, TransferStop* stop) {
    return check_for_update_at(cache_path, unix_now(), stop);
}

std::optional<UpdateInfo> check_for_update_at(const std::optional<std::filesystem::path>& cache_path,
                                              std::optional<std::uint64_t> now, TransferStop* stop) {
    if (!now) return std::nullopt;
    if (cache_path) {
        if (auto cache = read_update_cache(*cache_path); cache && is_fresh(*cache, *now))
            return if_newer(std::move(cache->listed));
    }

    const UpdateEndpoint endpoint = update_endpoint();
    const auto client = http_agent(endpoint, stop);
    if (!client) return std::nullopt;
    const auto body = client->get(endpoint.versions_url, "Quillbend/" + std::string(VERSION));
    if (!body || !fw::is_valid_utf8(*body)) return std::nullopt;

    auto listed = read_versions_list(*body);
    if (cache_path) write_update_cache(*cache_path, UpdateCache{*now, listed});
    return if_newer(std::move(listed));
}

}  // namespace qb
