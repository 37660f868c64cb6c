#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/http/https_client.h"
#include "update_check/update_endpoint.h"
#include "update_check/update_info.h"

namespace qb {

inline constexpr std::uint64_t UPDATE_CACHE_MAX_AGE = 86400;
// A versions list is about a hundred bytes; a longer answer is not one.
inline constexpr std::size_t UPDATE_MAX_BODY_BYTES = 64u << 10;

// The client for one check against the endpoint; none when it cannot be made.
// The stop, when given, ends its transfer from another thread.
std::unique_ptr<HttpsClient> http_agent(const UpdateEndpoint& endpoint, TransferStop* stop = nullptr);

// Whether the maker lists a version newer than ours, answered from the cache
// file while its answer is less than a day old and from the maker's versions
// list otherwise. A check that gets an answer rewrites the cache, even when
// the answer lists nothing, so no process asks again that day; a check that
// gets none leaves it as it was. Without a cache path every call asks. Every
// failure is silent and means none.
std::optional<UpdateInfo> check_for_update(const std::optional<std::filesystem::path>& cache_path,
                                           TransferStop* stop = nullptr);

// The same at a given Unix time; none means the clock reads before 1970,
// which answers none at once.
std::optional<UpdateInfo> check_for_update_at(const std::optional<std::filesystem::path>& cache_path,
                                              std::optional<std::uint64_t> now, TransferStop* stop = nullptr);

}  // namespace qb
