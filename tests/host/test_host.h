#pragma once
// A small CLAP host for tests and tools: it loads the built plug-in with
// dlopen through its exported clap_entry, as a real host does, and offers a
// recording host record whose extensions can be switched off one by one.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clap/clap.h"

namespace qb::testhost {

// The library, loaded and set up through clap_entry; unloaded on destruction.
class PluginLibrary {
  public:
    explicit PluginLibrary(const std::string& path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    bool loaded() const { return entry_ != nullptr && initialized_; }
    const std::string& error() const { return error_; }
    const clap_plugin_entry_t* entry() const { return entry_; }
    const clap_plugin_factory_t* factory() const;

  private:
    void* handle_ = nullptr;
    const clap_plugin_entry_t* entry_ = nullptr;
    bool initialized_ = false;
    std::string error_;
};

// A thread that runs the work handed to it, one job at a time, standing in
// for a host's audio thread. run() waits for the job to finish.
class AudioThread {
  public:
    AudioThread();
    ~AudioThread();
    AudioThread(const AudioThread&) = delete;
    AudioThread& operator=(const AudioThread&) = delete;

    void run(const std::function<void()>& job);
    std::thread::id id() const { return id_; }

  private:
    void loop();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void()>* job_ = nullptr;
    bool stop_ = false;
    std::thread thread_;
    std::thread::id id_;
};

// Which host extensions the fake host offers, and which of its own function
// pointers it leaves null (as a faulty host might).
struct HostOptions {
    bool gui = true;
    bool latency = true;
    bool params = true;
    bool thread_check = true;
    bool voice_info = true;
    bool state = true;
    bool timer_support = true;
    bool posix_fd_support = true;
    bool null_get_extension = false;
    bool null_host_functions = false;       // request_restart, request_process, request_callback
    bool null_extension_functions = false;  // every function inside the offered extension records
};

// The recording host. The thread that makes it is the main thread; the audio
// thread is whichever thread the test names, normally an AudioThread's.
class FakeHost {
  public:
    explicit FakeHost(HostOptions options = {});
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    const clap_host_t* clap() const { return &host_; }
    void set_audio_thread(std::thread::id id) { audio_thread_.store(id); }

    // Every call the plug-in made, in order: "get_extension(clap.gui)",
    // "request_restart", "request_process", "request_callback",
    // "latency.changed", "params.rescan(1)", "params.clear", "params.request_flush",
    // "voice_info.changed", "state.mark_dirty", "gui.request_resize(720,424)"
    // and the like.
    std::vector<std::string> calls() const;
    int count(const std::string& call) const;
    void clear_calls();
    // Calls made from a thread other than the main thread, for calls CLAP
    // allows only on the main thread.
    std::vector<std::string> off_main_thread_calls() const;
    // Whether the plug-in asked for a callback since the last take.
    bool take_callback_request() { return callback_requested_.exchange(false); }

    // The timers and descriptors the plug-in has registered and not yet
    // unregistered ("timer_support.register(15)", "posix_fd_support.register"
    // and their unregister calls are recorded too).
    std::vector<clap_id> timers() const;
    std::vector<int> fds() const;
    // Run by a registering or unregistering call before it answers: lets a
    // test play a host that calls back into the plug-in from there.
    std::function<void()> on_register;
    std::function<void()> on_unregister;
    // What register_timer answers; a host may refuse.
    bool accept_timers = true;

    bool is_main_thread() const { return std::this_thread::get_id() == main_thread_; }
    bool is_audio_thread() const { return std::this_thread::get_id() == audio_thread_.load(); }

  private:
    static FakeHost& self(const clap_host_t* host) { return *static_cast<FakeHost*>(host->host_data); }
    void record(std::string call, bool main_thread_only);

    HostOptions options_;
    clap_host_t host_{};
    clap_host_gui_t gui_{};
    clap_host_latency_t latency_{};
    clap_host_params_t params_{};
    clap_host_thread_check_t thread_check_{};
    clap_host_voice_info_t voice_info_{};
    clap_host_state_t state_{};
    clap_host_timer_support_t timer_support_{};
    clap_host_posix_fd_support_t posix_fd_support_{};
    std::vector<std::pair<clap_id, std::uint32_t>> timers_;
    std::vector<int> fds_;
    clap_id next_timer_ = 100;
    std::thread::id main_thread_;
    std::atomic<std::thread::id> audio_thread_{};
    std::atomic<bool> callback_requested_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<std::string> off_main_;
};

// One plug-in instance made through the factory; destroyed on destruction.
class PluginInstance {
  public:
    PluginInstance(const PluginLibrary& library, FakeHost& host, bool init = true);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    const clap_plugin_t* get() const { return plugin_; }
    const clap_plugin_t* operator->() const { return plugin_; }
    explicit operator bool() const { return plugin_ != nullptr; }

    template <typename T>
    const T* ext(const char* id) const {
        return static_cast<const T*>(plugin_->get_extension(plugin_, id));
    }

    bool activate(double sample_rate = 48000.0, std::uint32_t min_frames = 1, std::uint32_t max_frames = 4096);
    // As a host's main loop: fires every registered timer once and reports
    // every registered descriptor that is readable.
    void tick();
    // Runs on_main_thread when the plug-in asked for a callback, as a host's
    // main loop does; true when it ran.
    bool pump();

  private:
    FakeHost& host_;
    const clap_plugin_t* plugin_ = nullptr;
};

// A host's input event list: events kept in order of addition.
class InputEvents {
  public:
    InputEvents();
    void param_value(std::uint32_t time, clap_id param_id, double value);
    void param_mod(std::uint32_t time, clap_id param_id, double amount);
    void transport(std::uint32_t time, const clap_event_transport_t& transport);
    void raw(const clap_event_header_t& event);
    void clear() { events_.clear(); }
    std::size_t size() const { return events_.size(); }
    const clap_input_events_t* clap() const { return &list_; }

  private:
    std::vector<std::vector<std::uint8_t>> events_;
    clap_input_events_t list_{};
};

// A host's output event list that keeps every event the plug-in pushes.
class OutputEvents {
  public:
    OutputEvents();
    const std::vector<std::vector<std::uint8_t>>& events() const { return events_; }
    template <typename T>
    const T& at(std::size_t i) const {
        return *reinterpret_cast<const T*>(events_.at(i).data());
    }
    void clear() { events_.clear(); }
    const clap_output_events_t* clap() const { return &list_; }

  private:
    std::vector<std::vector<std::uint8_t>> events_;
    clap_output_events_t list_{};
};

// 32-bit audio for one process call: separate input and output channels (or
// the same ones, in place), and the clap_process_t that points at them.
class AudioBlock {
  public:
    AudioBlock(std::uint32_t channels, std::uint32_t frames, bool in_place = false);
    std::vector<float>& input(std::uint32_t channel) { return in_[channel]; }
    std::vector<float>& output(std::uint32_t channel) { return in_place_ ? in_[channel] : out_[channel]; }
    // The process record for this block; the event lists may be null.
    const clap_process_t* process(const InputEvents* in = nullptr, const OutputEvents* out = nullptr);

  private:
    bool in_place_;
    std::uint32_t frames_;
    std::vector<std::vector<float>> in_, out_;
    std::vector<float*> in_ptrs_, out_ptrs_;
    clap_audio_buffer_t in_buffer_{}, out_buffer_{};
    clap_process_t process_{};
};

}  // namespace qb::testhost
