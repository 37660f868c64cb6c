/*
 * Loads a plug-in shared library and drives one instance of it the way a CLAP host would,
 * recording what the plug-in asks of the host. PluginLibrary opens the library and hands out its
 * factory, PluginInstance creates an instance from that factory against a FakeHost, and FakeHost
 * answers the plug-in's callbacks by appending their names to a mutex-guarded call log that tests
 * count and inspect. AudioThread runs jobs on one long-lived thread, so that thread's id can be
 * registered with the host as the audio thread. InputEvents, OutputEvents and AudioBlock build the
 * event lists and buffers that make up a clap_process_t.
 */
#include "host/test_host.h"

#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <cstring>

namespace qb::testhost {

// ---- PluginLibrary ----------------------------------------------------------

PluginLibrary::PluginLibrary(const std::string& path) {
    // RTLD_NOW resolves every symbol at load, so an unresolved symbol fails here rather than later
    // mid-test; RTLD_LOCAL keeps the plug-in's symbols out of the global namespace.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* e = dlerror();
        error_ = e ? e : "dlopen failed";
        return;
    }
    entry_ = static_cast<const clap_plugin_entry_t*>(dlsym(handle_, "clap_entry"));
    if (!entry_) {
        error_ = "no clap_entry";
        return;
    }
    // A missing init is treated like a failed one; in both cases initialized_ stays false, so the
    // destructor will not call deinit.
    if (!entry_->init || !entry_->init(path.c_str())) {
        error_ = "clap_entry.init failed";
        return;
    }
    initialized_ = true;
}

PluginLibrary::~PluginLibrary() {
    // deinit runs only after a successful init, and before dlclose, while the library's code is
    // still mapped.
    if (initialized_ && entry_->deinit) entry_->deinit();
    if (handle_) dlclose(handle_);
}

const clap_plugin_factory_t* PluginLibrary::factory() const {
    // Returns null when the library did not load or exposes no get_factory; PluginInstance then
    // leaves its plugin pointer unset.
    if (!loaded() || !entry_->get_factory) return nullptr;
    return static_cast<const clap_plugin_factory_t*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
}

// ---- AudioThread ------------------------------------------------------------

AudioThread::AudioThread() {
    thread_ = std::thread([this] { loop(); });
    id_ = thread_.get_id();
}

AudioThread::~AudioThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void AudioThread::run(const std::function<void()>& job) {
    std::unique_lock<std::mutex> lock(mutex_);
    // job_ points at the caller's function object, which stays alive because this call blocks
    // until the audio thread sets job_ back to null.
    job_ = &job;
    wake_.notify_all();
    done_.wait(lock, [this] { return job_ == nullptr; });
}

void AudioThread::loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // The predicate is rechecked under the lock, so a notify that arrives before this wait
        // starts is not lost.
        wake_.wait(lock, [this] { return stop_ || job_ != nullptr; });
        // A pending job is checked before stop_, so a job handed over just before destruction
        // still runs before the loop returns.
        if (job_) {
            const std::function<void()>* job = job_;
            // The lock is released while the job runs, so jobs that take a while do not block
            // other users of mutex_.
            lock.unlock();
            (*job)();
            lock.lock();
            job_ = nullptr;
            done_.notify_all();
        } else if (stop_) {
            return;
        }
    }
}

// ---- FakeHost ---------------------------------------------------------------

FakeHost::FakeHost(HostOptions options) : options_(options), main_thread_(std::this_thread::get_id()) {
    host_.clap_version = CLAP_VERSION_INIT;
    host_.host_data = this;
    host_.name = "quillbend-test-host";
    host_.vendor = "test";
    host_.url = "";
    host_.version = "1.0.0";

    if (!options_.null_get_extension) {
        // Every query is logged, including unsupported ones, with a null id logged as "(null)"; a
        // table is returned only when its HostOptions flag is set.
        host_.get_extension = [](const clap_host_t* h, const char* id) -> const void* {
            FakeHost& self = FakeHost::self(h);
            const std::string want = id ? id : "(null)";
            self.record("get_extension(" + want + ")", false);
            const HostOptions& o = self.options_;
            if (o.gui && want == CLAP_EXT_GUI) return &self.gui_;
            if (o.latency && want == CLAP_EXT_LATENCY) return &self.latency_;
            if (o.params && want == CLAP_EXT_PARAMS) return &self.params_;
            if (o.thread_check && want == CLAP_EXT_THREAD_CHECK) return &self.thread_check_;
            if (o.voice_info && want == CLAP_EXT_VOICE_INFO) return &self.voice_info_;
            if (o.state && want == CLAP_EXT_STATE) return &self.state_;
            if (o.timer_support && want == CLAP_EXT_TIMER_SUPPORT) return &self.timer_support_;
            if (o.posix_fd_support && want == CLAP_EXT_POSIX_FD_SUPPORT) return &self.posix_fd_support_;
            return nullptr;
        };
    }
    if (!options_.null_host_functions) {
        host_.request_restart = [](const clap_host_t* h) { self(h).record("request_restart", false); };
        host_.request_process = [](const clap_host_t* h) { self(h).record("request_process", false); };
        host_.request_callback = [](const clap_host_t* h) {
            // The flag is set before the call is logged; pump() later consumes it to decide
            // whether to call on_main_thread.
            self(h).callback_requested_.store(true);
            self(h).record("request_callback", false);
        };
    }
    // With null_extension_functions set, none of the extension tables below get their function
    // pointers assigned.
    if (options_.null_extension_functions) return;

    gui_.resize_hints_changed = [](const clap_host_t* h) { self(h).record("gui.resize_hints_changed", true); };
    gui_.request_resize = [](const clap_host_t* h, std::uint32_t w, std::uint32_t hh) {
        self(h).record("gui.request_resize(" + std::to_string(w) + "," + std::to_string(hh) + ")", false);
        return true;
    };
    gui_.request_show = [](const clap_host_t* h) {
        self(h).record("gui.request_show", false);
        return true;
    };
    gui_.request_hide = [](const clap_host_t* h) {
        self(h).record("gui.request_hide", false);
        return true;
    };
    gui_.closed = [](const clap_host_t* h, bool) { self(h).record("gui.closed", true); };
    latency_.changed = [](const clap_host_t* h) { self(h).record("latency.changed", true); };
    params_.rescan = [](const clap_host_t* h, clap_param_rescan_flags flags) {
        self(h).record("params.rescan(" + std::to_string(flags) + ")", true);
    };
    params_.clear = [](const clap_host_t* h, clap_id, clap_param_clear_flags) { self(h).record("params.clear", true); };
    params_.request_flush = [](const clap_host_t* h) { self(h).record("params.request_flush", false); };
    // Thread checks answer from the recorded main-thread id and the id registered by
    // set_audio_thread, so a plug-in asking from AudioThread gets "audio".
    thread_check_.is_main_thread = [](const clap_host_t* h) { return self(h).is_main_thread(); };
    thread_check_.is_audio_thread = [](const clap_host_t* h) { return self(h).is_audio_thread(); };
    voice_info_.changed = [](const clap_host_t* h) { self(h).record("voice_info.changed", true); };
    state_.mark_dirty = [](const clap_host_t* h) { self(h).record("state.mark_dirty", true); };
    timer_support_.register_timer = [](const clap_host_t* h, std::uint32_t period, clap_id* id) {
        FakeHost& me = self(h);
        me.record("timer_support.register(" + std::to_string(period) + ")", true);
        // The hook runs before mutex_ is taken and after record has released it. A hook can
        // therefore call timers() or fds() without deadlocking on the non-recursive mutex.
        if (me.on_register) me.on_register();
        // The call is logged even when refused, so tests can count attempted registrations while
        // accept_timers is false.
        if (!me.accept_timers || !id) return false;
        std::lock_guard<std::mutex> lock(me.mutex_);
        *id = me.next_timer_++;
        me.timers_.emplace_back(*id, period);
        return true;
    };
    timer_support_.unregister_timer = [](const clap_host_t* h, clap_id id) {
        FakeHost& me = self(h);
        me.record("timer_support.unregister", true);
        if (me.on_unregister) me.on_unregister();
        std::lock_guard<std::mutex> lock(me.mutex_);
        // Returns true only when exactly one timer had that id; an unknown or already removed id
        // gives false.
        return std::erase_if(me.timers_, [id](const auto& t) { return t.first == id; }) == 1;
    };
    posix_fd_support_.register_fd = [](const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
        FakeHost& me = self(h);
        me.record("posix_fd_support.register(" + std::to_string(flags) + ")", true);
        if (me.on_register) me.on_register();
        std::lock_guard<std::mutex> lock(me.mutex_);
        me.fds_.push_back(fd);
        return true;
    };
    posix_fd_support_.modify_fd = [](const clap_host_t* h, int, clap_posix_fd_flags_t) {
        self(h).record("posix_fd_support.modify", true);
        return true;
    };
    posix_fd_support_.unregister_fd = [](const clap_host_t* h, int fd) {
        FakeHost& me = self(h);
        me.record("posix_fd_support.unregister", true);
        if (me.on_unregister) me.on_unregister();
        std::lock_guard<std::mutex> lock(me.mutex_);
        // std::erase removes every entry equal to fd. An fd registered twice is therefore dropped
        // from both entries, and the call returns false because the count is 2.
        return std::erase(me.fds_, fd) == 1;
    };
}

std::vector<clap_id> FakeHost::timers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<clap_id> out;
    for (const auto& t : timers_) out.push_back(t.first);
    return out;
}

std::vector<int> FakeHost::fds() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fds_;
}

void FakeHost::record(std::string call, bool main_thread_only) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Calls flagged as main-thread-only that arrive on any other thread are also logged to
    // off_main_, which tests expect to stay empty.
    if (main_thread_only && !is_main_thread()) off_main_.push_back(call);
    calls_.push_back(std::move(call));
}

std::vector<std::string> FakeHost::calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

int FakeHost::count(const std::string& call) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(std::count(calls_.begin(), calls_.end(), call));
}

void FakeHost::clear_calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
    off_main_.clear();
    // Also drops a pending callback request, so a later pump() reacts only to requests made after
    // the clear.
    callback_requested_.store(false);
}

std::vector<std::string> FakeHost::off_main_thread_calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return off_main_;
}

// ---- PluginInstance ---------------------------------------------------------

PluginInstance::PluginInstance(const PluginLibrary& library, FakeHost& host, bool init) : host_(host) {
    const clap_plugin_factory_t* factory = library.factory();
    if (!factory) return;
    plugin_ = factory->create_plugin(factory, host.clap(), "pl.tessaloom.quillbend");
    // When init is skipped (init false), the instance is returned uninitialised; when init fails,
    // it is destroyed at once and nulled, so the destructor does not destroy it again.
    if (plugin_ && init && !plugin_->init(plugin_)) {
        plugin_->destroy(plugin_);
        plugin_ = nullptr;
    }
}

PluginInstance::~PluginInstance() {
    if (plugin_) plugin_->destroy(plugin_);
}

bool PluginInstance::activate(double sample_rate, std::uint32_t min_frames, std::uint32_t max_frames) {
    return plugin_->activate(plugin_, sample_rate, min_frames, max_frames);
}

void PluginInstance::tick() {
    const auto* fd_ext =
        static_cast<const clap_plugin_posix_fd_support_t*>(plugin_->get_extension(plugin_, CLAP_EXT_POSIX_FD_SUPPORT));
    // fds() and timers() return copies taken under the lock, so the plug-in may register or
    // unregister from inside on_fd or on_timer without invalidating this iteration.
    for (int fd : host_.fds()) {
        // A zero timeout makes poll a non-blocking check; on_fd is called only for descriptors
        // that are readable right now, and always with the read flag.
        pollfd p{fd, POLLIN, 0};
        if (fd_ext && poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) fd_ext->on_fd(plugin_, fd, CLAP_POSIX_FD_READ);
    }
    const auto* timer_ext =
        static_cast<const clap_plugin_timer_support_t*>(plugin_->get_extension(plugin_, CLAP_EXT_TIMER_SUPPORT));
    // Every registered timer fires once per tick, whatever its period.
    for (clap_id id : host_.timers())
        if (timer_ext) timer_ext->on_timer(plugin_, id);
}

bool PluginInstance::pump() {
    // on_main_thread is delivered only when request_callback has been called since the last pump
    // or clear_calls.
    if (!host_.take_callback_request()) return false;
    plugin_->on_main_thread(plugin_);
    return true;
}

// ---- event lists ------------------------------------------------------------

namespace {

template <typename T>
std::vector<std::uint8_t> bytes_of(const T& event) {
    // The event struct is copied byte for byte, so a list can hold events of different types and
    // sizes side by side.
    std::vector<std::uint8_t> out(sizeof(T));
    std::memcpy(out.data(), &event, sizeof(T));
    return out;
}

clap_event_header_t header(std::uint32_t size, std::uint32_t time, std::uint16_t type) {
    clap_event_header_t h{};
    h.size = size;
    h.time = time;
    // All events built here are in the core event space, with no flags set.
    h.space_id = CLAP_CORE_EVENT_SPACE_ID;
    h.type = type;
    h.flags = 0;
    return h;
}

}  // namespace

InputEvents::InputEvents() {
    // ctx points back at this object, so the list is usable only while the object stays at this
    // address.
    list_.ctx = this;
    list_.size = [](const clap_input_events_t* l) {
        return static_cast<std::uint32_t>(static_cast<const InputEvents*>(l->ctx)->events_.size());
    };
    list_.get = [](const clap_input_events_t* l, std::uint32_t i) -> const clap_event_header_t* {
        const auto& events = static_cast<const InputEvents*>(l->ctx)->events_;
        // An index past the end yields null rather than reading out of range.
        if (i >= events.size()) return nullptr;
        return reinterpret_cast<const clap_event_header_t*>(events[i].data());
    };
}

namespace {

// Value and modulation events share their layout up to the last field.
template <typename Event>
std::vector<std::uint8_t> param_event(std::uint16_t type, std::uint32_t time, clap_id param_id, double Event::*field,
                                      double number) {
    Event ev{};
    ev.header = header(sizeof(ev), time, type);
    ev.param_id = param_id;
    // The -1 values are CLAP's wildcards, so the event targets the parameter as a whole, not a
    // single note, port, channel or key.
    ev.note_id = -1;
    ev.port_index = -1;
    ev.channel = -1;
    ev.key = -1;
    ev.*field = number;
    return bytes_of(ev);
}

}  // namespace

void InputEvents::param_value(std::uint32_t time, clap_id param_id, double value) {
    events_.push_back(param_event(CLAP_EVENT_PARAM_VALUE, time, param_id, &clap_event_param_value_t::value, value));
}

void InputEvents::param_mod(std::uint32_t time, clap_id param_id, double amount) {
    events_.push_back(param_event(CLAP_EVENT_PARAM_MOD, time, param_id, &clap_event_param_mod_t::amount, amount));
}

void InputEvents::transport(std::uint32_t time, const clap_event_transport_t& transport) {
    clap_event_transport_t ev = transport;
    ev.header = header(sizeof(ev), time, CLAP_EVENT_TRANSPORT);
    events_.push_back(bytes_of(ev));
}

void InputEvents::raw(const clap_event_header_t& event) {
    // The stored event is never shorter than a header. For example, a declared size of 4 gives a
    // 16-byte zeroed buffer with only 4 bytes copied in, while the header inside still says 4.
    const std::uint32_t size = std::max<std::uint32_t>(event.size, sizeof(clap_event_header_t));
    std::vector<std::uint8_t> out(size, 0);
    std::memcpy(out.data(), &event, std::min<std::size_t>(size, event.size));
    events_.push_back(std::move(out));
}

OutputEvents::OutputEvents() {
    list_.ctx = this;
    list_.try_push = [](const clap_output_events_t* l, const clap_event_header_t* ev) {
        // Events that are null or smaller than a header are refused; others are copied in full, as
        // their own size field gives.
        if (!ev || ev->size < sizeof(clap_event_header_t)) return false;
        auto& events = static_cast<OutputEvents*>(l->ctx)->events_;
        const auto* p = reinterpret_cast<const std::uint8_t*>(ev);
        events.emplace_back(p, p + ev->size);
        return true;
    };
}

// ---- AudioBlock -------------------------------------------------------------

AudioBlock::AudioBlock(std::uint32_t channels, std::uint32_t frames, bool in_place)
    : in_place_(in_place),
      frames_(frames),
      in_(channels, std::vector<float>(frames, 0.0f)),
      out_(in_place ? 0 : channels, std::vector<float>(frames, 0.0f)) {}

const clap_process_t* AudioBlock::process(const InputEvents* in, const OutputEvents* out) {
    // Pointer arrays are rebuilt on every call, so the clap_process_t always points at this
    // block's current channel storage.
    in_ptrs_.clear();
    out_ptrs_.clear();
    for (auto& c : in_) in_ptrs_.push_back(c.data());
    if (in_place_)
        out_ptrs_ = in_ptrs_;
    else
        for (auto& c : out_) out_ptrs_.push_back(c.data());

    in_buffer_ = {};
    in_buffer_.data32 = in_ptrs_.data();
    in_buffer_.channel_count = static_cast<std::uint32_t>(in_ptrs_.size());
    out_buffer_ = {};
    out_buffer_.data32 = out_ptrs_.data();
    out_buffer_.channel_count = static_cast<std::uint32_t>(out_ptrs_.size());

    process_ = {};
    // -1 tells the plug-in that no steady sample clock is available.
    process_.steady_time = -1;
    process_.frames_count = frames_;
    process_.audio_inputs = &in_buffer_;
    // There is always exactly one input port and one output port, each with every channel of the
    // block.
    process_.audio_inputs_count = 1;
    process_.audio_outputs = &out_buffer_;
    process_.audio_outputs_count = 1;
    process_.in_events = in ? in->clap() : nullptr;
    process_.out_events = out ? out->clap() : nullptr;
    // The returned pointer refers to a member, so it is valid until the next call to process() or
    // until the block is destroyed.
    return &process_;
}

}  // namespace qb::testhost
