// What the editor costs, offscreen on Mesa's software renderer (surfaceless
// EGL, the renderer's own worker threads on), as a host without a GPU runs
// it. Times are wall-clock per frame including the renderer's work (every
// frame ends with the renderer finished); the CPU column is the whole
// process's, worker threads included.
//
// BM_StillFrame        a frame in which nothing on screen moves
// BM_ScopeFrame        a frame while audio plays: 180 new scope points, as
//                      the plug-in writes them in 15 ms
// BM_HoveredFrame      the pointer moving inside the knob, one point a frame
// BM_OpenLater         opening a window (as set_parent does) to its first
//                      complete frame, with an editor already opened before
//                      in the process; slowest_frame_ms is the slowest frame
//                      of the first second after opening, the first tooltip
//                      included
// BM_OpenFirst         the same for the first editor of a process: each
//                      iteration runs in a fresh process; renderer_start_ms
//                      is what the renderer alone takes there to make its
//                      first context (loading the driver), which the
//                      opening includes. The plug-in is made first; the
//                      host then announces the editor (gui.create), which
//                      starts rasterising its fonts on a thread of their
//                      own, and opens it at once (set_parent), so the fonts
//                      and the renderer's start overlap. fonts_ms is what
//                      that thread alone takes, in a process of its own
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "host/saved_state.h"
#include "lib/down_tuner_params.h"
#include "platform/framework/editor.h"
#include "platform/gl/opengl.h"
#include "platform/gui/fonts.h"
#include "scope/scope.h"
#include "support/offline_update_check.h"

#pragma GCC diagnostic push  // see platform/gl/opengl.h
#pragma GCC diagnostic ignored "-Wparentheses"
#include <epoxy/egl.h>
#pragma GCC diagnostic pop

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr double FRAME_SECONDS = 0.015;

double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

class NullContext final : public qb::fw::EditorContext {
  public:
    std::uint32_t api_kind() const override { return 0; }
    bool request_resize() override { return false; }
    void begin_gesture(const qb::fw::Param&) override {}
    void set_normalized(const qb::fw::Param&, float) override {}
    void end_gesture(const qb::fw::Param&) override {}
    qb::SavedState get_state() override { return {}; }
    void set_state(const qb::SavedState&) override {}
};

// The renderer as a host without a GPU has it; the update check answers from
// a private cache, so no benchmark asks the network.
void prepare_process() {
    setenv("EGL_PLATFORM", "surfaceless", 1);
    qb::testsupport::keep_update_check_offline();
}

struct Instance {
    std::shared_ptr<qb::DownTunerParams> params = qb::DownTunerParams::create();
    std::shared_ptr<qb::Scope> scope = qb::Scope::create();
    std::unique_ptr<qb::fw::Editor> editor = qb::create_editor(params, scope);
    std::unique_ptr<qb::fw::OffscreenEditorWindow> window;
    double time = 0.0;
    double phase = 0.0;

    bool open() {
        window = editor->open_offscreen(std::make_shared<NullContext>());
        return window != nullptr;
    }
    void frame(std::span<const qb::fw::InputEvent> input = {}) {
        window->frame(input, time);
        time += FRAME_SECONDS;
    }
    // 15 ms of a 110 Hz guitar-like tone at the scope's rate.
    void play() {
        const auto n = static_cast<int>(qb::SCOPE_RATE_HZ * FRAME_SECONDS);
        for (int k = 0; k < n; ++k) {
            const auto x = static_cast<float>(0.4 * std::sin(phase) + 0.1 * std::sin(3.0 * phase));
            scope->push(x, 0.8f * x);
            phase += 2.0 * std::numbers::pi * 110.0 / qb::SCOPE_RATE_HZ;
        }
    }
};

// Two seconds of frames: fonts, the scope's gain and the toolkit settle.
void settle(Instance& inst) {
    for (int i = 0; i < 140; ++i) inst.frame();
}

void BM_StillFrame(benchmark::State& state) {
    prepare_process();
    Instance inst;
    if (!inst.open()) return state.SkipWithError("no offscreen window");
    settle(inst);
    for (auto _ : state) inst.frame();
}

void BM_ScopeFrame(benchmark::State& state) {
    prepare_process();
    Instance inst;
    if (!inst.open()) return state.SkipWithError("no offscreen window");
    settle(inst);
    for (auto _ : state) {
        inst.play();
        inst.frame();
    }
}

void BM_HoveredFrame(benchmark::State& state) {
    prepare_process();
    Instance inst;
    if (!inst.open()) return state.SkipWithError("no offscreen window");
    settle(inst);
    int step = 0;
    for (auto _ : state) {
        // Back and forth over the knob's cap, never leaving it.
        const float x = 350.0f + static_cast<float>(step++ % 20);
        const qb::fw::InputEvent move = qb::fw::InputEvent::moved(x, 224.0f);
        inst.frame({&move, 1});
    }
}

struct Opening {
    double to_first_frame_ms = 0.0;
    double slowest_frame_ms = 0.0;
};

// Opens a window, takes its first frame, then a second of frames with the
// pointer resting on the mix slider until its tooltip shows, and closes;
// announced first, as gui.create does, when asked.
Opening open_and_use(Instance& inst, bool announce = false) {
    Opening o;
    const auto t0 = Clock::now();
    if (announce) inst.editor->prepare_to_open();
    if (!inst.open()) return o;
    inst.frame();
    o.to_first_frame_ms = millis(Clock::now() - t0);
    const qb::fw::InputEvent move = qb::fw::InputEvent::moved(600.0f, 262.0f);
    for (int i = 0; i < 66; ++i) {
        const auto f0 = Clock::now();
        inst.frame(i == 0 ? std::span<const qb::fw::InputEvent>(&move, 1) : std::span<const qb::fw::InputEvent>());
        o.slowest_frame_ms = std::max(o.slowest_frame_ms, millis(Clock::now() - f0));
    }
    inst.window.reset();
    return o;
}

void BM_OpenLater(benchmark::State& state) {
    prepare_process();
    Instance first;
    if (!first.open()) return state.SkipWithError("no offscreen window");
    first.frame();
    first.window.reset();
    double slowest = 0.0;
    for (auto _ : state) {
        Instance inst;
        const Opening o = open_and_use(inst);
        state.SetIterationTime(o.to_first_frame_ms / 1000.0);
        slowest = std::max(slowest, o.slowest_frame_ms);
    }
    state.counters["slowest_frame_ms"] = slowest;
}

// In a fresh process: the opening's two figures on stdout. The opening is
// timed from the host's announcement, as the host opens right after it.
int open_first_in_this_process() {
    prepare_process();
    Instance inst;
    const Opening o = open_and_use(inst, true);
    std::printf("%f %f\n", o.to_first_frame_ms, o.slowest_frame_ms);
    return o.to_first_frame_ms > 0.0 ? 0 : 1;
}

// In a fresh process: the time the fonts' thread takes, on stdout.
int prepare_fonts_in_this_process() {
    prepare_process();
    Instance inst;
    const auto t0 = Clock::now();
    inst.editor->prepare_to_open();
    qb::gui::FontAtlas::wait_for_background();
    std::printf("%f 0\n", millis(Clock::now() - t0));
    return 0;
}

// In a fresh process: the time to the renderer's first context, on stdout.
int start_renderer_in_this_process() {
    prepare_process();
    const auto t0 = Clock::now();
    if (!qb::gl::load_opengl(qb::gl::ContextApi::Egl)) return 1;
    EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_API)) return 1;
    const EGLint config_attrs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, config_attrs, &config, 1, &count) || count == 0) return 1;
    const EGLint context_attrs[] = {
        EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 2, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attrs);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) return 1;
    glFinish();
    std::printf("%f 0\n", millis(Clock::now() - t0));
    return 0;
}

bool run_child(const char* mode, Opening& o) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    std::string self = "/proc/self/exe", flag = mode;
    char* argv[] = {self.data(), flag.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    std::string out;
    char buf[256];
    for (ssize_t n; (n = read(pipe_fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    close(pipe_fds[0]);
    if (spawned != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           std::sscanf(out.c_str(), "%lf %lf", &o.to_first_frame_ms, &o.slowest_frame_ms) == 2;
}

void BM_OpenFirst(benchmark::State& state) {
    double slowest = 0.0, renderer = 0.0, fonts = 0.0;
    for (auto _ : state) {
        Opening o, r, f;
        if (!run_child("--open-first-editor", o) || !run_child("--start-renderer", r) ||
            !run_child("--prepare-fonts", f))
            return state.SkipWithError("a child process failed");
        state.SetIterationTime(o.to_first_frame_ms / 1000.0);
        slowest = std::max(slowest, o.slowest_frame_ms);
        renderer += r.to_first_frame_ms;
        fonts += f.to_first_frame_ms;
    }
    state.counters["slowest_frame_ms"] = slowest;
    state.counters["renderer_start_ms"] = renderer / static_cast<double>(state.iterations());
    state.counters["fonts_ms"] = fonts / static_cast<double>(state.iterations());
}

BENCHMARK(BM_StillFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ScopeFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_HoveredFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_OpenLater)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_OpenFirst)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--open-first-editor") == 0) return open_first_in_this_process();
    if (argc == 2 && std::strcmp(argv[1], "--start-renderer") == 0) return start_renderer_in_this_process();
    if (argc == 2 && std::strcmp(argv[1], "--prepare-fonts") == 0) return prepare_fonts_in_this_process();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
