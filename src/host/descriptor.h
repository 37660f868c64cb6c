#pragma once
// The plug-in's identity as hosts list it, and the record that carries it
// across the CLAP boundary.
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "base/product.h"
#include "platform/clap/clap.h"

namespace qb {

inline constexpr std::string_view CLAP_ID = "pl.tessaloom.quillbend";
inline constexpr std::string_view NAME = "Quillbend";
inline constexpr std::string_view VENDOR = "Tessaloom";
inline constexpr std::string_view URL = MAKER_URL;
inline constexpr std::string_view CLAP_MANUAL_URL = URL;
inline constexpr std::string_view CLAP_SUPPORT_URL = URL;
inline constexpr std::string_view CLAP_DESCRIPTION = "Polyphonic down-tuner (-1..-7 semitones, octave down)";
inline constexpr std::array<std::string_view, 4> CLAP_FEATURES = {"audio-effect", "pitch-shifter", "stereo", "mono"};

// One clap_plugin_descriptor together with the texts it points into. The
// record points into its own members, so it never moves: it lives behind a
// unique_ptr from the moment it is built.
class PluginDescriptor {
  public:
    PluginDescriptor();
    PluginDescriptor(const PluginDescriptor&) = delete;
    PluginDescriptor& operator=(const PluginDescriptor&) = delete;

    const clap_plugin_descriptor_t* get() const { return &descriptor_; }

  private:
    std::string id_, name_, vendor_, url_, version_, manual_url_, support_url_, description_;
    std::array<std::string, CLAP_FEATURES.size()> features_;
    std::array<const char*, CLAP_FEATURES.size() + 1> feature_ptrs_{};
    clap_plugin_descriptor_t descriptor_{};
};

std::unique_ptr<PluginDescriptor> plugin_descriptor();

// The factory's descriptor: built by the first caller, the same address for
// the life of the library.
const PluginDescriptor& factory_descriptor();

}  // namespace qb
