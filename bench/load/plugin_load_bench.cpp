// What a host pays to look at the plug-in while it scans its plug-in folders
// at start-up: loading the library (dlopen, which maps every library it
// needs), clap_entry.init and get_factory. Each iteration starts from the
// library unloaded, so every library it brings is mapped anew, as in a host
// that meets it for the first time; unloading is not timed. This program
// links nothing of the plug-in, so nothing the plug-in needs is loaded before
// it is.
//
// Run with the flags a host may use: RTLD_NOW resolves every symbol at once,
// RTLD_LAZY on first call.
//
// And what a host pays to unload it when it closes a session while an
// editor was about to open: clap_entry.deinit and dlclose right after the
// host announced the editor (gui.create), which starts the fonts' and the
// logo's rasterising, and destroyed the instance again.
#include <dlfcn.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "platform/clap/clap.h"

namespace {

// A host that offers the timer and descriptor services an editor needs, and
// does nothing with them.
bool CLAP_ABI bench_register_timer(const clap_host_t*, uint32_t, clap_id* id) {
    *id = 1;
    return true;
}
bool CLAP_ABI bench_unregister_timer(const clap_host_t*, clap_id) { return true; }
bool CLAP_ABI bench_register_fd(const clap_host_t*, int, clap_posix_fd_flags_t) { return true; }
bool CLAP_ABI bench_modify_fd(const clap_host_t*, int, clap_posix_fd_flags_t) { return true; }
bool CLAP_ABI bench_unregister_fd(const clap_host_t*, int) { return true; }
constexpr clap_host_timer_support_t BENCH_TIMERS{bench_register_timer, bench_unregister_timer};
constexpr clap_host_posix_fd_support_t BENCH_FDS{bench_register_fd, bench_modify_fd, bench_unregister_fd};
const void* CLAP_ABI bench_host_extension(const clap_host_t*, const char* id) {
    const std::string want(id);
    if (want == CLAP_EXT_TIMER_SUPPORT) return &BENCH_TIMERS;
    if (want == CLAP_EXT_POSIX_FD_SUPPORT) return &BENCH_FDS;
    return nullptr;
}
void CLAP_ABI bench_host_request(const clap_host_t*) {}
const clap_host_t BENCH_HOST{CLAP_VERSION_INIT,
                             nullptr,
                             "quillbend-load-bench",
                             "",
                             "",
                             "1",
                             bench_host_extension,
                             bench_host_request,
                             bench_host_request,
                             bench_host_request};

void BM_LoadInitAndFactory(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    for (auto _ : state) {
        void* handle = dlopen(QB_PLUGIN_PATH, mode | RTLD_LOCAL);
        if (!handle) {
            state.SkipWithError(dlerror());
            return;
        }
        const auto* entry = static_cast<const clap_plugin_entry_t*>(dlsym(handle, "clap_entry"));
        const bool ready = entry && entry->init(QB_PLUGIN_PATH);
        const void* factory = ready ? entry->get_factory(CLAP_PLUGIN_FACTORY_ID) : nullptr;
        benchmark::DoNotOptimize(factory);

        state.PauseTiming();
        if (ready) entry->deinit();
        dlclose(handle);
        // Still mapped, the next load would find it ready and time nothing.
        void* still = dlopen(QB_PLUGIN_PATH, RTLD_NOW | RTLD_NOLOAD);
        if (still) dlclose(still);
        if (!factory || still) {
            state.SkipWithError(!factory ? "the plug-in did not set up" : "the plug-in stayed loaded after dlclose");
            return;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadInitAndFactory)->Arg(RTLD_NOW)->Arg(RTLD_LAZY)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

namespace {

// Timed by hand: the loop's own pause and resume cost more than what little
// an unload that waits for nothing takes. from_create_ms counts from making
// the instance, as a host closing such a session sees it.
void BM_DeinitAndUnloadRightAfterGuiCreate(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    double from_create_ms = 0.0;
    for (auto _ : state) {
        void* handle = dlopen(QB_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        const auto* entry = handle ? static_cast<const clap_plugin_entry_t*>(dlsym(handle, "clap_entry")) : nullptr;
        const bool ready = entry && entry->init(QB_PLUGIN_PATH);
        const auto* factory =
            ready ? static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID)) : nullptr;
        const auto created_at = Clock::now();
        const clap_plugin_t* plugin =
            factory ? factory->create_plugin(factory, &BENCH_HOST, factory->get_plugin_descriptor(factory, 0)->id)
                    : nullptr;
        const auto* gui = plugin && plugin->init(plugin)
                              ? static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI))
                              : nullptr;
        const bool created = gui && gui->create(plugin, CLAP_WINDOW_API_X11, false);
        if (created) gui->destroy(plugin);
        if (plugin) plugin->destroy(plugin);
        const auto unload_at = Clock::now();
        if (ready) entry->deinit();
        if (handle) dlclose(handle);
        const auto unloaded_at = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(unloaded_at - unload_at).count());
        from_create_ms += std::chrono::duration<double, std::milli>(unloaded_at - created_at).count();

        // Still mapped, the next load would find it ready and time nothing.
        void* still = dlopen(QB_PLUGIN_PATH, RTLD_NOW | RTLD_NOLOAD);
        if (still) dlclose(still);
        if (!created || still) {
            state.SkipWithError(!created ? "the plug-in did not create its editor's gui"
                                         : "the plug-in stayed loaded after dlclose");
            return;
        }
    }
    state.counters["from_create_ms"] = from_create_ms / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DeinitAndUnloadRightAfterGuiCreate)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseManualTime();

}  // namespace
