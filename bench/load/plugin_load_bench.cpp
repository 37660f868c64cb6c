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
#include <dlfcn.h>

#include <benchmark/benchmark.h>

#include <string>

#include "platform/clap/clap.h"

namespace {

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
