// The "clap.state" extension. Saving and loading are not offered yet: both
// answer false, so a host keeps its project without the plug-in's state.
#include "host/callbacks.h"
#include "host/clap_wrapper.h"
#include "host/state_channel.h"

namespace qb {
namespace {

bool CLAP_ABI state_save(const clap_plugin_t*, const clap_ostream_t*) noexcept { return false; }
bool CLAP_ABI state_load(const clap_plugin_t*, const clap_istream_t*) noexcept { return false; }

constexpr clap_plugin_state_t STATE_TABLE = {state_save, state_load};

}  // namespace

const clap_plugin_state_t* state_table() noexcept { return &STATE_TABLE; }

}  // namespace qb
