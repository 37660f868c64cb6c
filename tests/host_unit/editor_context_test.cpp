// The host side of an open editor window: gestures into the gesture queue,
// resize requests, and value changes reaching the editor object.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/clap_wrapper.h"
#include "host/editor_context.h"
#include "host/gui.h"
#include "host/main_thread_tasks.h"
#include "host/saved_state.h"
#include "platform/framework/editor.h"

using namespace qb;

namespace {

// A fake CLAP host whose extension tables live inside it; get_extension finds the object again
// through host_data, answers only the extensions its flags allow, and the callbacks record resize
// requests and count dirty marks and value rescans for the tests to check.
struct ResizeHost {
    clap_host_t host{};
    clap_host_gui_t gui{};
    clap_host_timer_support_t timers{};
    clap_host_posix_fd_support_t fds{};
    clap_host_params_t params{};
    clap_host_state_t state{};
    // When false, get_extension returns nullptr for the gui extension, so the plug-in has no host
    // gui to ask for a resize.
    bool offer_gui = true;
    // The timer and descriptor services, without which no window opens.
    bool offer_window_services = false;
    // One "WxH" entry per request_resize call, in call order, for example "720x424".
    std::vector<std::string> calls;
    // What the host was told of values it did not hear of as events.
    int dirty_marks = 0;
    // Counted only when the flags are exactly CLAP_PARAM_RESCAN_VALUES; a call with any other flag
    // combination is not counted.
    int rescans = 0;

    // host_data is this object's address, and the wrapper is handed &host.host, so the object must
    // stay where it is and outlive every wrapper made over it.
    ResizeHost() {
        host.clap_version = CLAP_VERSION_INIT;
        host.host_data = this;
        host.name = host.vendor = host.url = host.version = "";
        // Params and state are always offered; timers and descriptors only with
        // offer_window_services, and gui only with offer_gui; anything else gets nullptr.
        host.get_extension = [](const clap_host_t* h, const char* id) -> const void* {
            auto& self = *static_cast<ResizeHost*>(h->host_data);
            const std::string want(id);
            if (self.offer_gui && want == CLAP_EXT_GUI) return &self.gui;
            if (self.offer_window_services && want == CLAP_EXT_TIMER_SUPPORT) return &self.timers;
            if (self.offer_window_services && want == CLAP_EXT_POSIX_FD_SUPPORT) return &self.fds;
            if (want == CLAP_EXT_PARAMS) return &self.params;
            if (want == CLAP_EXT_STATE) return &self.state;
            return nullptr;
        };
        params.rescan = [](const clap_host_t* h, clap_param_rescan_flags flags) {
            if (flags == CLAP_PARAM_RESCAN_VALUES) ++static_cast<ResizeHost*>(h->host_data)->rescans;
        };
        params.clear = [](const clap_host_t*, clap_id, clap_param_clear_flags) {};
        params.request_flush = [](const clap_host_t*) {};
        state.mark_dirty = [](const clap_host_t* h) { ++static_cast<ResizeHost*>(h->host_data)->dirty_marks; };
        // Every timer and descriptor registration is refused; the tables exist so that
        // get_extension can offer them.
        timers.register_timer = [](const clap_host_t*, std::uint32_t, clap_id*) { return false; };
        timers.unregister_timer = [](const clap_host_t*, clap_id) { return false; };
        fds.register_fd = [](const clap_host_t*, int, clap_posix_fd_flags_t) { return false; };
        fds.modify_fd = [](const clap_host_t*, int, clap_posix_fd_flags_t) { return false; };
        fds.unregister_fd = [](const clap_host_t*, int) { return false; };
        // One chained assignment gives all three request callbacks the same no-op.
        host.request_restart = host.request_process = host.request_callback = [](const clap_host_t*) {};
        // Records the size asked for and accepts it, so the plug-in sees each resize request
        // succeed.
        gui.request_resize = [](const clap_host_t* h, std::uint32_t w, std::uint32_t hh) {
            static_cast<ResizeHost*>(h->host_data)->calls.push_back(std::to_string(w) + "x" + std::to_string(hh));
            return true;
        };
    }
};

// SetUp makes and inits one instance over the fixture's host, and TearDown destroys it through the
// CLAP entry point.
struct Fixture : ::testing::Test {
    void SetUp() override {
        wrapper = ClapWrapper::create(&host.host);
        ASSERT_TRUE(wrapper->clap()->init(wrapper->clap()));
    }
    void TearDown() override { wrapper->clap()->destroy(wrapper->clap()); }

    // Pops until the queue is empty, so the result keeps queue order and leaves nothing behind for
    // the next case.
    std::vector<ParamGestureEvent> drain() {
        std::vector<ParamGestureEvent> out;
        while (auto e = wrapper->queues.gesture_queue.pop()) out.push_back(*e);
        return out;
    }

    // Declared before wrapper, so it is destroyed after it and stays valid while the wrapper
    // lives.
    ResizeHost host;
    std::shared_ptr<ClapWrapper> wrapper;
};

using EditorContextTest = Fixture;

// Choice parameters queue their step index and float parameters their normalised value: 3/7 on
// drop becomes 3.0, 1.7 is clamped to drop's last step 7.0, NaN becomes 0.0, and 0.6666667 on
// input lands on step 2.
TEST_F(EditorContextTest, ValuesGoOutOnTheHostsScale) {
    struct Case {
        fw::Param* param;
        float normalized;
        double queued;
    };
    DownTunerParams& p = *wrapper->params;
    const Case cases[] = {
        {&p.drop, 3.0f / 7.0f, 3.0},  // a choice: its exact index, not 3/7 x 7
        {&p.drop, 1.0f, 7.0},
        {&p.mode, 2.0f / 3.0f, 2.0},
        {&p.input, 0.6666667f, 2.0},
        {&p.engaged, 1.0f, 1.0},
        {&p.formant, 0.0f, 0.0},
        {&p.drop, 1.7f, 7.0},  // clamped into the steps
        {&p.drop, std::nanf(""), 0.0},
        {&p.mix, 0.25f, 0.25},  // a float: its normalised value, widened
        {&p.low_cut, 0.3f, static_cast<double>(0.3f)},
    };
    auto ctx = std::make_shared<HostEditorContext>(wrapper);
    // No gesture is opened, so each lone set_normalized must queue exactly one value event and
    // nothing else.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param->id() + " " + std::to_string(c.normalized));
        ctx->set_normalized(*c.param, c.normalized);
        const auto events = drain();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, GestureKind::GestureValue);
        EXPECT_EQ(events[0].param_id, wrapper->ids.clap_id_by_text_id.at(c.param->id()));
        EXPECT_EQ(events[0].value, c.queued);
    }
}

// The parameter is not in the wrapper's set and has no CLAP id, so begin, value and end all queue
// nothing.
TEST_F(EditorContextTest, AParameterOfNoSetQueuesNothing) {
    fw::BoolParameter stranger("stranger", "Stranger", false);
    auto ctx = std::make_shared<HostEditorContext>(wrapper);
    ctx->begin_gesture(stranger);
    ctx->set_normalized(stranger, 1.0f);
    ctx->end_gesture(stranger);
    EXPECT_TRUE(drain().empty());
}

TEST_F(EditorContextTest, AContextThatGoesMidGestureEndsIt) {
    DownTunerParams& p = *wrapper->params;
    auto ctx = std::make_shared<HostEditorContext>(wrapper);
    ctx->begin_gesture(p.mode);
    ctx->set_normalized(p.mode, 1.0f);
    ctx->end_gesture(p.mode);
    ctx->begin_gesture(p.mix);
    ctx->set_normalized(p.mix, 0.5f);
    // Destroying the context while the mix gesture is open queues that gesture's end.
    ctx.reset();  // the window closed during the drag
    const auto events = drain();
    // Three events for mode, the begin and value for mix, and the end added by the context's
    // destruction.
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[3].kind, GestureKind::GestureBegin);
    EXPECT_EQ(events[5].kind, GestureKind::GestureEnd);
    EXPECT_EQ(events[5].param_id, wrapper->ids.clap_id_by_text_id.at("mix"));
}

// The host sees one gesture per parameter at a time, whatever the controls
// do: a begin on a parameter whose gesture is open (the wheel turned during a
// drag) joins that gesture, and a value the gesture has just sent is not sent
// again (a drag resting on one spot).
TEST_F(EditorContextTest, NestedGesturesJoinTheOpenOneAndRepeatedValuesAreNotSent) {
    // Each case runs on a fresh context, is closed by resetting it, and is compared as one "B/V/E
    // id value" line built from the drained queue.
    DownTunerParams& p = *wrapper->params;
    struct Step {
        char op;  // 'b'egin, 'v'alue, 'e'nd
        fw::Param* param;
        float normalized = 0.0f;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::string queued;
    };
    // A begin on a parameter whose gesture is open only deepens it; a value equal to the last one
    // sent, or on the same step (3/7 and 3/7 + 0.01 on drop are both step 3), is dropped; an end
    // without a begin is ignored.
    const Case cases[] = {
        {"the wheel during a drag",
         {{'b', &p.mix},
          {'v', &p.mix, 0.44f},
          {'b', &p.mix},
          {'v', &p.mix, 0.46f},
          {'e', &p.mix},
          {'v', &p.mix, 0.44f},
          {'e', &p.mix}},
         "B mix, V mix 0.44, V mix 0.46, V mix 0.44, E mix"},
        {"a drag resting on one spot",
         {{'b', &p.mix}, {'v', &p.mix, 0.75f}, {'v', &p.mix, 0.75f}, {'v', &p.mix, 0.75f}, {'e', &p.mix}},
         "B mix, V mix 0.75, E mix"},
        {"a value back to an earlier one",
         {{'b', &p.mix}, {'v', &p.mix, 0.5f}, {'v', &p.mix, 0.6f}, {'v', &p.mix, 0.5f}, {'e', &p.mix}},
         "B mix, V mix 0.5, V mix 0.6, V mix 0.5, E mix"},
        {"two normalised values of one step",
         {{'b', &p.drop}, {'v', &p.drop, 3.0f / 7.0f}, {'v', &p.drop, 3.0f / 7.0f + 0.01f}, {'e', &p.drop}},
         "B drop, V drop 3, E drop"},
        {"each new gesture sends its value",
         {{'b', &p.mix}, {'v', &p.mix, 0.5f}, {'e', &p.mix}, {'b', &p.mix}, {'v', &p.mix, 0.5f}, {'e', &p.mix}},
         "B mix, V mix 0.5, E mix, B mix, V mix 0.5, E mix"},
        {"gestures on two parameters at once",
         {{'b', &p.mix}, {'b', &p.fine}, {'v', &p.fine, 0.5f}, {'e', &p.mix}, {'e', &p.fine}},
         "B mix, B fine, V fine 0.5, E mix, E fine"},
        {"an end without its begin", {{'e', &p.mix}, {'v', &p.mix, 0.5f}}, "V mix 0.5"},
        {"closed inside a nested gesture",
         {{'b', &p.mix}, {'b', &p.mix}, {'v', &p.mix, 0.3f}},
         "B mix, V mix 0.3, E mix"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ctx = std::make_shared<HostEditorContext>(wrapper);
        for (const Step& s : c.steps) {
            if (s.op == 'b') ctx->begin_gesture(*s.param);
            if (s.op == 'v') ctx->set_normalized(*s.param, s.normalized);
            if (s.op == 'e') ctx->end_gesture(*s.param);
        }
        // Any gesture still open gets its end queued here, which is where "E mix" comes from in
        // the closed-inside case.
        ctx.reset();  // the window closes
        std::string got;
        for (const ParamGestureEvent& e : drain()) {
            // Maps the queued CLAP id back to the text id so the expected strings can name
            // parameters.
            const std::string id = wrapper->ids.text_id_by_clap_id.at(e.param_id);
            if (!got.empty()) got += ", ";
            got += e.kind == GestureKind::GestureBegin ? "B " + id
                   : e.kind == GestureKind::GestureEnd
                       ? "E " + id
                       : "V " + id + " " + testing::PrintToString(static_cast<float>(e.value));
        }
        EXPECT_EQ(got, c.queued);
    }
}

// The first request carries the editor's starting size, 720x424; after set_size the next one
// carries 800x500, and editor_size reports the same pair.
TEST_F(EditorContextTest, ResizeRequestsCarryTheEditorsSize) {
    if (!QB_EDITOR) GTEST_SKIP() << "a build without the editor has no editor object to size";
    auto ctx = std::make_shared<HostEditorContext>(wrapper);
    EXPECT_TRUE(ctx->request_resize());
    wrapper->params->editor_state->set_size(800, 500);
    EXPECT_TRUE(ctx->request_resize());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"720x424", "800x500"}));
    EXPECT_EQ(editor_size(*wrapper), (std::pair<std::uint32_t, std::uint32_t>{800, 500}));
    EXPECT_EQ(ctx->api_kind(), 0u);
}

// Without the host's gui extension there is no one to ask: the request fails and the host records
// no call.
TEST(EditorResize, AHostWithoutItsGuiExtensionIsNotAsked) {
    ResizeHost host;
    host.offer_gui = false;
    auto wrapper = ClapWrapper::create(&host.host);
    ASSERT_TRUE(wrapper->clap()->init(wrapper->clap()));
    EXPECT_FALSE(request_editor_resize(*wrapper));
    EXPECT_TRUE(host.calls.empty());
    wrapper->clap()->destroy(wrapper->clap());
}

// An editor object that records the notifications it gets; it opens no
// window, though it may say that it could (its libraries are there).
struct RecordingEditor final : fw::Editor {
    // Not owned: the caller's vector must outlive the editor.
    std::vector<std::string>* log;
    // The answer can_open gives for every parent kind.
    bool libraries = false;
    explicit RecordingEditor(std::vector<std::string>* l, bool could_open = false) : log(l), libraries(could_open) {}
    std::pair<std::uint32_t, std::uint32_t> size() const override { return {720, 424}; }
    std::optional<float> scale() const override { return std::nullopt; }
    bool can_open(fw::ParentKind) const override { return libraries; }
    // Opens nothing, so no window ever exists from this editor; tests that need an open window set
    // editor_window themselves.
    std::unique_ptr<fw::EditorWindow> open(const fw::ParentHandle&, std::shared_ptr<fw::EditorContext>,
                                           std::shared_ptr<fw::HostEventLoop>) override {
        return nullptr;
    }
    std::unique_ptr<fw::OffscreenEditorWindow> open_offscreen(std::shared_ptr<fw::EditorContext>) override {
        return nullptr;
    }
    // std::to_string of a float gives six decimals, hence "0.500000" in the expected log.
    void param_value_changed(std::string_view id, float v) override {
        log->push_back("value " + std::string(id) + " " + std::to_string(v));
    }
    void param_modulation_changed(std::string_view id, float v) override {
        log->push_back("mod " + std::string(id) + " " + std::to_string(v));
    }
    void param_values_changed() override { log->push_back("all"); }
    void prepare_to_open() override { log->push_back("prepare"); }
};

using EditorNotifications = Fixture;

TEST_F(EditorNotifications, ValueChangesReachTheEditorOnlyWhileAWindowIsOpen) {
    std::vector<std::string> log;
    {
        // The editor is installed under editor_lock, the lock its owner is guarded by.
        std::lock_guard lock(wrapper->editor_link.editor_lock);
        wrapper->editor_link.editor = std::make_shared<RecordingEditor>(&log);
    }
    const std::uint32_t mix = wrapper->ids.clap_id_by_text_id.at("mix");
    post_main_thread_task(*wrapper, MainThreadTask{TaskKind::ValueChanged, mix, 0.5f});
    // No window is open yet, so the value change is not passed to the editor.
    EXPECT_TRUE(log.empty());
    {
        static int window;
        std::lock_guard lock(wrapper->editor_link.editor_window_lock);
        // Aliasing constructor with an empty owner: the pointer is non-null but owns nothing, so
        // resetting it frees nothing; it stands for an open window.
        wrapper->editor_link.editor_window =
            std::shared_ptr<fw::EditorWindow>(std::shared_ptr<void>(), reinterpret_cast<fw::EditorWindow*>(&window));
    }
    post_main_thread_task(*wrapper, MainThreadTask{TaskKind::ValueChanged, mix, 0.5f});
    post_main_thread_task(*wrapper, MainThreadTask{TaskKind::ModulationChanged, mix, 0.25f});
    post_main_thread_task(*wrapper, MainThreadTask{TaskKind::AllValuesChanged, 0, 0.0f});
    // The log is read right after posting, so here each task reaches the editor before
    // post_main_thread_task returns, in posting order.
    EXPECT_EQ(log, (std::vector<std::string>{"value mix 0.500000", "mod mix 0.250000", "all"}));
    std::lock_guard lock(wrapper->editor_link.editor_window_lock);
    // Cleared before the fixture's TearDown destroys the instance.
    wrapper->editor_link.editor_window.reset();
}

// gui.create announces a window: the editor may start what its first opening
// would wait for, but only when the answer is yes.
TEST(EditorOnGuiCreate, TheEditorPreparesOnlyWhenTheAnswerIsYes) {
    struct Case {
        const char* what;
        bool services, floating, window_open, answer;
        // Defaults to true, so only the last case lacks the editor's libraries.
        bool libraries = true;
    };
    const Case cases[] = {{"an embedded window", true, false, false, true},
                          {"a floating window", true, true, false, false},
                          {"a window is open already", true, false, true, false},
                          {"a host without the timer and descriptor services", false, false, false, false},
                          {"a system without the editor's libraries", true, false, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResizeHost host;
        host.offer_window_services = c.services;
        auto wrapper = ClapWrapper::create(&host.host);
        const clap_plugin_t* plugin = wrapper->clap();
        ASSERT_TRUE(plugin->init(plugin));
        std::vector<std::string> log;
        {
            std::lock_guard lock(wrapper->editor_link.editor_lock);
            wrapper->editor_link.editor = std::make_shared<RecordingEditor>(&log, c.libraries);
        }
        static int window;
        if (c.window_open) {
            std::lock_guard lock(wrapper->editor_link.editor_window_lock);
            wrapper->editor_link.editor_window = std::shared_ptr<fw::EditorWindow>(
                std::shared_ptr<void>(), reinterpret_cast<fw::EditorWindow*>(&window));
        }
        const auto* gui = static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
        ASSERT_NE(gui, nullptr);
        EXPECT_EQ(gui->create(plugin, CLAP_WINDOW_API_X11, c.floating), c.answer);
        // The editor prepares exactly once on a yes, and is not told anything on a no.
        EXPECT_EQ(log, c.answer ? std::vector<std::string>{"prepare"} : std::vector<std::string>{});
        {
            std::lock_guard lock(wrapper->editor_link.editor_window_lock);
            wrapper->editor_link.editor_window.reset();
        }
        plugin->destroy(plugin);
    }
}

// Windows that hold their context, and with it the instance, as open editor
// windows do, and say when they have closed.
struct HeldWindow final : fw::EditorWindow {
    std::shared_ptr<fw::EditorContext> context;
    bool* closed;
    HeldWindow(std::shared_ptr<fw::EditorContext> c, bool* flag) : context(std::move(c)), closed(flag) {}
    // The flag pointer must outlive the window; the flag is how the test sees the window was
    // closed.
    ~HeldWindow() override { *closed = true; }
    void on_timer(std::uint32_t) override {}
    void on_fd(int) override {}
    bool set_visible(bool) override { return true; }
};

struct HeldOffscreenWindow final : fw::OffscreenEditorWindow {
    std::shared_ptr<fw::EditorContext> context;
    bool* closed;
    HeldOffscreenWindow(std::shared_ptr<fw::EditorContext> c, bool* flag) : context(std::move(c)), closed(flag) {}
    ~HeldOffscreenWindow() override { *closed = true; }
    void frame(std::span<const fw::InputEvent>, double) override {}
    std::uint32_t width() const override { return 720; }
    std::uint32_t height() const override { return 424; }
    std::vector<std::uint8_t> read_rgba() override { return {}; }
    fw::CursorIcon cursor() const override { return fw::CursorIcon::Default; }
    std::vector<std::string> take_url_requests() override { return {}; }
};

// A host may destroy an instance whose editor it never closed. The editor
// closes first, as gui.destroy would, and takes its hold on the instance
// with it, so the instance goes too.
TEST(EditorOnDestroy, DestroyClosesAnOpenEditorAndFreesTheInstance) {
    for (const bool offscreen : {false, true}) {
        SCOPED_TRACE(offscreen ? "window without a screen" : "embedded window");
        ResizeHost host;
        std::shared_ptr<ClapWrapper> wrapper = ClapWrapper::create(&host.host);
        const clap_plugin_t* plugin = wrapper->clap();
        ASSERT_TRUE(plugin->init(plugin));
        bool closed = false;
        auto context = std::make_shared<HostEditorContext>(wrapper);
        // An open gesture at destroy time, so closing the window must also cope with a drag in
        // progress.
        context->begin_gesture(wrapper->params->mix);  // a drag in progress
        if (offscreen) {
            wrapper->editor_link.offscreen_window = std::make_shared<HeldOffscreenWindow>(std::move(context), &closed);
        } else {
            std::lock_guard lock(wrapper->editor_link.editor_window_lock);
            wrapper->editor_link.editor_window = std::make_shared<HeldWindow>(std::move(context), &closed);
        }
        // After the local pointer is reset, the window's context holds the wrapper, so expired()
        // afterwards shows destroy released that hold.
        const std::weak_ptr<ClapWrapper> instance = wrapper;
        wrapper.reset();

        plugin->destroy(plugin);
        EXPECT_TRUE(closed);
        EXPECT_TRUE(instance.expired());
    }
}

// A host hides the editor during a drag, a moment after a click, and never
// flushes: the window hears no release and gives its timer back, so the
// drag's gesture ends at once and everything queued is applied then, in
// force and in a saved state, with the host's session marked and its
// controls told to read the values again. A host that closes the editor
// right after a gesture finds it applied when gui.destroy returns. Either
// way the host still hears every gesture, whole, at its next flush.
TEST(EditorOnHideAndDestroy, HidingOrClosingEndsTheOpenGestureAndAppliesWhatWasQueued) {
    ResizeHost host;
    std::shared_ptr<ClapWrapper> wrapper = ClapWrapper::create(&host.host);
    const clap_plugin_t* plugin = wrapper->clap();
    ASSERT_TRUE(plugin->init(plugin));
    const auto* gui = static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
    const auto* params = static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    DownTunerParams& p = *wrapper->params;
    const auto value_of = [&](const char* id) {
        double value = -1.0;
        EXPECT_TRUE(params->get_value(plugin, wrapper->ids.clap_id_by_text_id.at(id), &value));
        return value;
    };
    bool closed = false;
    auto context = std::make_shared<HostEditorContext>(wrapper);
    {
        std::lock_guard lock(wrapper->editor_link.editor_window_lock);
        wrapper->editor_link.editor_window = std::make_shared<HeldWindow>(context, &closed);
        // Both the window and the context are installed, so hide and destroy can reach the context
        // that is still in use.
        wrapper->editor_link.editor_context = context;
    }

    context->begin_gesture(p.engaged);  // a click
    context->set_normalized(p.engaged, 0.0f);
    context->end_gesture(p.engaged);
    context->begin_gesture(p.mix);  // a drag under way
    context->set_normalized(p.mix, 0.5f);
    // Hiding empties the queue and applies what was there: engaged goes to 0, mix to 0.5 in force
    // and in a saved state, and the host gets one dirty mark and one rescan for the burst.
    ASSERT_TRUE(gui->hide(plugin));
    EXPECT_FALSE(wrapper->queues.gesture_queue.pop()) << "nothing left queued";
    EXPECT_EQ(value_of("engaged"), 0.0);
    EXPECT_EQ(value_of("mix"), 0.5);
    EXPECT_EQ(serialize_state(p).params.at("mix"), SavedParamValue{0.5f});
    EXPECT_EQ(host.dirty_marks, 1);
    EXPECT_EQ(host.rescans, 1);
    // The hide already ended the mix gesture, so this late end queues nothing.
    context->end_gesture(p.mix);  // the control's own end, at the next frame
    EXPECT_FALSE(wrapper->queues.gesture_queue.pop()) << "ended once";

    context->begin_gesture(p.input);
    context->set_normalized(p.input, 1.0f);
    context->end_gesture(p.input);
    // The test's reference is dropped, so the window holds the last copy and gui.destroy's close
    // releases it.
    context.reset();
    gui->destroy(plugin);
    EXPECT_TRUE(closed);
    // The input gesture queued just before closing is applied by gui.destroy: normalised 1.0 is
    // step 3.0, and it brings a second mark and rescan.
    EXPECT_EQ(value_of("input"), 3.0);
    EXPECT_EQ(host.dirty_marks, 2);
    EXPECT_EQ(host.rescans, 2);

    // An output list that keeps only each event's type and accepts every push.
    struct Sink {
        std::vector<std::uint16_t> types;
        clap_output_events_t list{this, [](const clap_output_events_t* l, const clap_event_header_t* e) {
                                      static_cast<Sink*>(l->ctx)->types.push_back(e->type);
                                      return true;
                                  }};
    } sink;
    params->flush(plugin, nullptr, &sink.list);
    std::vector<std::uint16_t> whole;
    // Three whole triplets, for engaged, mix and input in that order: applying the values early
    // does not take them from the host's next flush.
    for (int gesture = 0; gesture < 3; ++gesture)
        whole.insert(whole.end(),
                     {CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_VALUE, CLAP_EVENT_PARAM_GESTURE_END});
    EXPECT_EQ(sink.types, whole);
    plugin->destroy(plugin);
}

}  // namespace
