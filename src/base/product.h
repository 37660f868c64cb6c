#pragma once
// The plug-in's version and the maker's web address. The descriptor, the
// update check and the editor all show these, so they live in one place.
#include <string_view>

// The maker's web address is a build-time setting: "https://" and a host name.
#ifndef QB_MAKER_URL
#define QB_MAKER_URL "https://tessaloom.example"
#endif

namespace qb {

inline constexpr std::string_view VERSION = "1.0.2";
inline constexpr std::string_view MAKER_URL = QB_MAKER_URL;

}  // namespace qb
