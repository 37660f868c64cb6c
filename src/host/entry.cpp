// The library's entry and its plug-in factory, which offers the one plug-in.
#include "host/entry.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string_view>

#include "host/clap_wrapper.h"
#include "host/descriptor.h"
#include "host/make_editor.h"
#include "platform/framework/logger.h"
#include "update_check/update_check.h"

namespace qb {
namespace {

uint32_t CLAP_ABI factory_get_plugin_count(const clap_plugin_factory_t*) noexcept {
    return guarded(0u, [] {
        factory_descriptor();
        return 1u;
    });
}

const clap_plugin_descriptor_t* CLAP_ABI factory_get_plugin_descriptor(const clap_plugin_factory_t*,
                                                                       std::uint32_t index) noexcept {
    return guarded(static_cast<const clap_plugin_descriptor_t*>(nullptr), [&]() -> const clap_plugin_descriptor_t* {
        const PluginDescriptor& descriptor = factory_descriptor();
        return index == 0 ? descriptor.get() : nullptr;
    });
}

const clap_plugin_t* CLAP_ABI factory_create_plugin(const clap_plugin_factory_t*, const clap_host_t* host,
                                                    const char* plugin_id) noexcept {
    if (!plugin_id) return nullptr;
    return guarded(static_cast<const clap_plugin_t*>(nullptr), [&]() -> const clap_plugin_t* {
        const std::string_view want(plugin_id);
        if (want != std::string_view(factory_descriptor().get()->id)) return nullptr;
        std::shared_ptr<ClapWrapper> wrapper = ClapWrapper::create(host);
        return wrapper ? wrapper->clap() : nullptr;
    });
}

constexpr clap_plugin_factory_t FACTORY = {factory_get_plugin_count, factory_get_plugin_descriptor,
                                           factory_create_plugin};

// A host and a wrapper it loads may both set the library up, so init and deinit
// come in nested pairs; only the last deinit may stop what the library runs.
std::mutex g_entry_lock;
unsigned g_entry_users = 0;

constinit std::atomic<std::chrono::milliseconds::rep> g_unload_wait_ms{UNLOAD_WAIT.count()};

}  // namespace

bool CLAP_ABI entry_init(const char*) noexcept {
    std::lock_guard<std::mutex> lock(g_entry_lock);
    ++g_entry_users;
    fw::install_logger();
    return true;
}

// Undoes what init set up: a host that scans plug-ins loads and unloads the
// library many times, and a log file left open by each load would use up the
// process's descriptors. The update check and the editor's rasterising are
// stopped only when the library is about to go, since a nested pair's deinit
// leaves the other user's editor open. The host's main thread waits here, so
// it waits a short while and no longer: a thread the system is not running
// is left to end by itself in a library that then stays loaded.
void CLAP_ABI entry_deinit() noexcept {
    std::lock_guard<std::mutex> lock(g_entry_lock);
    if (g_entry_users == 0) return;
    if (--g_entry_users == 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_unload_wait_ms.load());
        stop_update_check(deadline);
        guarded_void([&] { stop_editor_work(deadline); });
    }
    fw::uninstall_logger();
}

void set_unload_wait(std::chrono::milliseconds wait) noexcept { g_unload_wait_ms.store(wait.count()); }

const void* CLAP_ABI entry_get_factory(const char* factory_id) noexcept {
    if (!factory_id || std::string_view(factory_id) != CLAP_PLUGIN_FACTORY_ID) return nullptr;
    return &FACTORY;
}

}  // namespace qb
