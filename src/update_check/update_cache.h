#pragma once
// The answer of the last check that reached the maker, kept for a day in
// "update-check.json" so that hosts opening editors all day ask once.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "update_check/update_info.h"

namespace qb {

inline constexpr const char* UPDATE_CACHE_FILE = "update-check.json";
// What we write is under a hundred bytes; a larger file is not ours.
inline constexpr std::size_t MAX_UPDATE_CACHE_BYTES = 64u << 10;

struct UpdateCache {
    // Unix time in whole seconds at which that check began.
    std::uint64_t checked = 0;
    // What it listed, whether newer than ours or not; none when the answer
    // listed no readable version.
    std::optional<UpdateInfo> listed;
};

// None when the file is missing, is not a regular file of at most
// MAX_UPDATE_CACHE_BYTES, is not UTF-8, is not one JSON object, or
// its members have the wrong types: "checked" must be a plain unsigned
// integer (no sign, fraction or exponent), "version" and "url" strings when
// present. A damaged file then makes the check ask again rather than
// silencing it. "listed" is set only when both strings are there and the
// version is one the versions list could have given; its url is the download
// page the list's would have become.
std::optional<UpdateCache> read_update_cache(const std::filesystem::path& path);

// Writes the cache as one compact line with its keys sorted, making the
// folder first (readable by the user alone, as is the file). The text goes to a new file beside the old one that then
// replaces it, so a crash or a full disk leaves the old cache or the new one,
// never a cut one. False on failure, which callers may ignore.
bool write_update_cache(const std::filesystem::path& path, const UpdateCache& cache);

}  // namespace qb
