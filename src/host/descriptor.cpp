#include "host/descriptor.h"

namespace qb {
namespace {

constexpr bool has_no_nul(std::string_view text) {
    for (char c : text)
        if (c == '\0') return false;
    return true;
}

// The texts reach the host as C strings: an embedded NUL would silently cut
// them, so a build-time setting that holds one stops the build instead.
static_assert(has_no_nul(CLAP_ID), "`CLAP_ID` contained null bytes");
static_assert(has_no_nul(NAME), "`NAME` contained null bytes");
static_assert(has_no_nul(VENDOR), "`VENDOR` contained null bytes");
static_assert(has_no_nul(URL), "`URL` contained null bytes");
static_assert(has_no_nul(VERSION), "`VERSION` contained null bytes");
static_assert(has_no_nul(CLAP_MANUAL_URL), "`CLAP_MANUAL_URL` contained null bytes");
static_assert(has_no_nul(CLAP_SUPPORT_URL), "`CLAP_SUPPORT_URL` contained null bytes");
static_assert(has_no_nul(CLAP_DESCRIPTION), "`CLAP_DESCRIPTION` contained null bytes");

}  // namespace

PluginDescriptor::PluginDescriptor()
    : id_(CLAP_ID),
      name_(NAME),
      vendor_(VENDOR),
      url_(URL),
      version_(VERSION),
      manual_url_(CLAP_MANUAL_URL),
      support_url_(CLAP_SUPPORT_URL),
      description_(CLAP_DESCRIPTION) {
    for (std::size_t i = 0; i < CLAP_FEATURES.size(); ++i) {
        features_[i] = std::string(CLAP_FEATURES[i]);
        feature_ptrs_[i] = features_[i].c_str();
    }
    feature_ptrs_.back() = nullptr;

    descriptor_.clap_version = CLAP_VERSION_INIT;
    descriptor_.id = id_.c_str();
    descriptor_.name = name_.c_str();
    descriptor_.vendor = vendor_.c_str();
    descriptor_.url = url_.c_str();
    descriptor_.manual_url = manual_url_.c_str();
    descriptor_.support_url = support_url_.c_str();
    descriptor_.version = version_.c_str();
    descriptor_.description = description_.c_str();
    descriptor_.features = feature_ptrs_.data();
}

std::unique_ptr<PluginDescriptor> plugin_descriptor() { return std::make_unique<PluginDescriptor>(); }

const PluginDescriptor& factory_descriptor() {
    // A function-local static is built exactly once, and concurrent first
    // callers wait for it; it goes only when the library is unloaded.
    static const std::unique_ptr<PluginDescriptor> descriptor = plugin_descriptor();
    return *descriptor;
}

}  // namespace qb
