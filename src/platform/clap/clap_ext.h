/* The CLAP 1.2.2 extension records that this plug-in offers to hosts and the
 * host extensions it looks up, with their ids. Plug-in-side records are tables
 * of functions the host calls; host-side records are tables the plug-in calls
 * (any function in them may be null in a faulty host, so callers check). */
#ifndef QB_PLATFORM_CLAP_EXT_H
#define QB_PLATFORM_CLAP_EXT_H

#include "platform/clap/clap_core.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- audio ports -------------------------------------------------------- */

#define CLAP_EXT_AUDIO_PORTS "clap.audio-ports"
/* Values for clap_audio_port_info.port_type. The record keeps only the pointer, so the string must
   stay valid after get returns, which string literals do. */
#define CLAP_PORT_MONO "mono"
#define CLAP_PORT_STEREO "stereo"

/* Bits ORed into clap_audio_port_info.flags. Each is a distinct power of two from 1 to 8, so any
   combination fits the uint32_t field. */
enum {
    CLAP_AUDIO_PORT_IS_MAIN = 1 << 0,
    CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1 << 1,
    CLAP_AUDIO_PORT_PREFERS_64BITS = 1 << 2,
    CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1 << 3,
};

/* Filled by clap_plugin_audio_ports.get into storage the host owns. With CLAP_NAME_SIZE at 256
   (name spans offsets 4 to 260 in the checks below), the record takes 288 bytes on 64-bit targets. */
typedef struct clap_audio_port_info {
    clap_id id;
    /* A fixed buffer, so the name has at most CLAP_NAME_SIZE - 1 characters plus the terminating
       zero. */
    char name[CLAP_NAME_SIZE];
    uint32_t flags;
    uint32_t channel_count;
    const char* port_type;
    /* An id, not an index, of the port on the other side that this port pairs with for in-place
       processing. */
    clap_id in_place_pair;
} clap_audio_port_info_t;

typedef struct clap_plugin_audio_ports {
    /* Ports are listed per side: is_input picks the input list or the output list, and get's index
       runs from 0 to count(is_input) - 1 for that same side. */
    uint32_t(CLAP_ABI* count)(const clap_plugin_t* plugin, bool is_input);
    /* Writes into the caller's info; after false, the caller must not read info. */
    bool(CLAP_ABI* get)(const clap_plugin_t* plugin, uint32_t index, bool is_input, clap_audio_port_info_t* info);
} clap_plugin_audio_ports_t;

/* ---- audio ports configurations ---------------------------------------- */

#define CLAP_EXT_AUDIO_PORTS_CONFIG "clap.audio-ports-config"

/* One complete port layout the plug-in can switch to. The main input and main output fields count
   only when the matching has_main flag is true. */
typedef struct clap_audio_ports_config {
    clap_id id;
    char name[CLAP_NAME_SIZE];
    uint32_t input_port_count;
    uint32_t output_port_count;
    bool has_main_input;
    uint32_t main_input_channel_count;
    const char* main_input_port_type;
    bool has_main_output;
    uint32_t main_output_channel_count;
    const char* main_output_port_type;
} clap_audio_ports_config_t;

typedef struct clap_plugin_audio_ports_config {
    uint32_t(CLAP_ABI* count)(const clap_plugin_t* plugin);
    bool(CLAP_ABI* get)(const clap_plugin_t* plugin, uint32_t index, clap_audio_ports_config_t* config);
    /* select takes a config's id field, not its position in get, so a config's id must stay the
       same between get and select. */
    bool(CLAP_ABI* select)(const clap_plugin_t* plugin, clap_id config_id);
} clap_plugin_audio_ports_config_t;

/* ---- gui ---------------------------------------------------------------- */

#define CLAP_EXT_GUI "clap.gui"
/* Names carried in clap_window.api and in the api arguments of clap_plugin_gui. They decide which
   member of the window union holds the handle. */
#define CLAP_WINDOW_API_WIN32 "win32"
#define CLAP_WINDOW_API_COCOA "cocoa"
#define CLAP_WINDOW_API_X11 "x11"
#define CLAP_WINDOW_API_WAYLAND "wayland"

/* Cocoa and Win32 hand over pointers, X11 an integer window id. All of them share the one union in
   clap_window. */
typedef void* clap_hwnd;
typedef void* clap_nsview;
typedef unsigned long clap_xwnd;

/* api says which union member was written; any other member holds no usable handle. */
typedef struct clap_window {
    const char* api;
    union {
        clap_nsview cocoa;
        clap_xwnd x11;
        clap_hwnd win32;
        /* ptr lets code copy or test the handle without knowing the window system. On 64-bit
           targets the union starts at offset 8, after the api pointer, so the record is 16 bytes. */
        void* ptr;
    };
} clap_window_t;

/* Three one-byte bools and one byte of padding put aspect_ratio_width at offset 4, so the record
   is 12 bytes. The two ratio fields mean something only when preserve_aspect_ratio is true. */
typedef struct clap_gui_resize_hints {
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    uint32_t aspect_ratio_width;
    uint32_t aspect_ratio_height;
} clap_gui_resize_hints_t;

/* The host drives the editor through this table. It calls create with an api and a floating choice
   before the sizing, parenting and showing calls, and it calls destroy last. */
typedef struct clap_plugin_gui {
    bool(CLAP_ABI* is_api_supported)(const clap_plugin_t* plugin, const char* api, bool is_floating);
    /* Both results are written through the pointers. api must point at a string that outlives the
       call, such as a CLAP_WINDOW_API_ literal. */
    bool(CLAP_ABI* get_preferred_api)(const clap_plugin_t* plugin, const char** api, bool* is_floating);
    bool(CLAP_ABI* create)(const clap_plugin_t* plugin, const char* api, bool is_floating);
    void(CLAP_ABI* destroy)(const clap_plugin_t* plugin);
    bool(CLAP_ABI* set_scale)(const clap_plugin_t* plugin, double scale);
    bool(CLAP_ABI* get_size)(const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
    bool(CLAP_ABI* can_resize)(const clap_plugin_t* plugin);
    bool(CLAP_ABI* get_resize_hints)(const clap_plugin_t* plugin, clap_gui_resize_hints_t* hints);
    /* width and height go both ways: the host proposes a size, and the plug-in overwrites it with
       the closest size it accepts, which the host can then pass to set_size. */
    bool(CLAP_ABI* adjust_size)(const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
    bool(CLAP_ABI* set_size)(const clap_plugin_t* plugin, uint32_t width, uint32_t height);
    /* set_parent embeds the editor in a host window. set_transient instead keeps a floating editor
       above the given window, so which one applies follows the is_floating value given to create. */
    bool(CLAP_ABI* set_parent)(const clap_plugin_t* plugin, const clap_window_t* window);
    bool(CLAP_ABI* set_transient)(const clap_plugin_t* plugin, const clap_window_t* window);
    void(CLAP_ABI* suggest_title)(const clap_plugin_t* plugin, const char* title);
    bool(CLAP_ABI* show)(const clap_plugin_t* plugin);
    bool(CLAP_ABI* hide)(const clap_plugin_t* plugin);
} clap_plugin_gui_t;

typedef struct clap_host_gui {
    void(CLAP_ABI* resize_hints_changed)(const clap_host_t* host);
    /* A false return means the host refused the size, and the editor has to keep its current size. */
    bool(CLAP_ABI* request_resize)(const clap_host_t* host, uint32_t width, uint32_t height);
    bool(CLAP_ABI* request_show)(const clap_host_t* host);
    bool(CLAP_ABI* request_hide)(const clap_host_t* host);
    /* Reports that a floating window was closed or the GUI connection was lost. When was_destroyed
       is true, the host still has to call clap_plugin_gui.destroy. */
    void(CLAP_ABI* closed)(const clap_host_t* host, bool was_destroyed);
} clap_host_gui_t;

/* ---- latency ------------------------------------------------------------ */

#define CLAP_EXT_LATENCY "clap.latency"

typedef struct clap_plugin_latency {
    /* Latency in samples. The host reads it again after clap_host_latency.changed. */
    uint32_t(CLAP_ABI* get)(const clap_plugin_t* plugin);
} clap_plugin_latency_t;

typedef struct clap_host_latency {
    void(CLAP_ABI* changed)(const clap_host_t* host);
} clap_host_latency_t;

/* ---- params ------------------------------------------------------------- */

#define CLAP_EXT_PARAMS "clap.params"

/* Bits for clap_param_info.flags, seventeen of them, from bit 0 to bit 16. */
enum {
    CLAP_PARAM_IS_STEPPED = 1 << 0,
    CLAP_PARAM_IS_PERIODIC = 1 << 1,
    CLAP_PARAM_IS_HIDDEN = 1 << 2,
    CLAP_PARAM_IS_READONLY = 1 << 3,
    CLAP_PARAM_IS_BYPASS = 1 << 4,
    CLAP_PARAM_IS_AUTOMATABLE = 1 << 5,
    CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID = 1 << 6,
    CLAP_PARAM_IS_AUTOMATABLE_PER_KEY = 1 << 7,
    CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL = 1 << 8,
    CLAP_PARAM_IS_AUTOMATABLE_PER_PORT = 1 << 9,
    CLAP_PARAM_IS_MODULATABLE = 1 << 10,
    CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID = 1 << 11,
    CLAP_PARAM_IS_MODULATABLE_PER_KEY = 1 << 12,
    CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL = 1 << 13,
    CLAP_PARAM_IS_MODULATABLE_PER_PORT = 1 << 14,
    CLAP_PARAM_REQUIRES_PROCESS = 1 << 15,
    CLAP_PARAM_IS_ENUM = 1 << 16,
};
/* The constants are enum ints, so ORed combinations are stored in this unsigned 32-bit type rather
   than in the enum. */
typedef uint32_t clap_param_info_flags;

/* On 64-bit targets, id and flags fill offsets 0 to 8 ahead of the pointer. With name at 16 and
   module at 272, CLAP_NAME_SIZE is 256; module ending at 1296 gives CLAP_PATH_SIZE as 1024. Three
   doubles then end the record at 1320. */
typedef struct clap_param_info {
    clap_id id;
    clap_param_info_flags flags;
    /* Opaque to the host. The plug-in sets it per parameter and gets it back with that parameter's
       events, which can spare it a lookup by id. */
    void* cookie;
    char name[CLAP_NAME_SIZE];
    char module[CLAP_PATH_SIZE];
    double min_value;
    double max_value;
    double default_value;
} clap_param_info_t;

typedef struct clap_plugin_params {
    uint32_t(CLAP_ABI* count)(const clap_plugin_t* plugin);
    /* get_info goes by position, 0 to count - 1. get_value and the two text calls go by the id
       that get_info reports, so a host maps position to id first. */
    bool(CLAP_ABI* get_info)(const clap_plugin_t* plugin, uint32_t param_index, clap_param_info_t* param_info);
    bool(CLAP_ABI* get_value)(const clap_plugin_t* plugin, clap_id param_id, double* out_value);
    /* Writes at most out_buffer_capacity bytes, terminator included. After false, the buffer holds
       no usable text. */
    bool(CLAP_ABI* value_to_text)(const clap_plugin_t* plugin, clap_id param_id, double value, char* out_buffer,
                                  uint32_t out_buffer_capacity);
    bool(CLAP_ABI* text_to_value)(const clap_plugin_t* plugin, clap_id param_id, const char* param_value_text,
                                  double* out_value);
    /* Lets the plug-in take parameter events from in and report its own to out while process is
       not running; request_flush asks the host for this call. */
    void(CLAP_ABI* flush)(const clap_plugin_t* plugin, const clap_input_events_t* in, const clap_output_events_t* out);
} clap_plugin_params_t;

/* Flags for clap_host_params.rescan, ORed together to say what the host must read again. */
enum {
    CLAP_PARAM_RESCAN_VALUES = 1 << 0,
    CLAP_PARAM_RESCAN_TEXT = 1 << 1,
    CLAP_PARAM_RESCAN_INFO = 1 << 2,
    /* RESCAN_ALL invalidates everything the host knows, including parameters added or removed. It
       is allowed only while the plug-in is deactivated. */
    CLAP_PARAM_RESCAN_ALL = 1 << 3,
};
typedef uint32_t clap_param_rescan_flags;

/* Flags for clap_host_params.clear, naming what the host drops for param_id: everything, its
   automation, or its modulation. */
enum {
    CLAP_PARAM_CLEAR_ALL = 1 << 0,
    CLAP_PARAM_CLEAR_AUTOMATIONS = 1 << 1,
    CLAP_PARAM_CLEAR_MODULATIONS = 1 << 2,
};
typedef uint32_t clap_param_clear_flags;

typedef struct clap_host_params {
    void(CLAP_ABI* rescan)(const clap_host_t* host, clap_param_rescan_flags flags);
    void(CLAP_ABI* clear)(const clap_host_t* host, clap_id param_id, clap_param_clear_flags flags);
    void(CLAP_ABI* request_flush)(const clap_host_t* host);
} clap_host_params_t;

/* ---- remote controls ---------------------------------------------------- */

#define CLAP_EXT_REMOTE_CONTROLS "clap.remote-controls/2"
/* Length of clap_remote_controls_page.param_ids, so each page maps exactly eight controls. */
#define CLAP_REMOTE_CONTROLS_COUNT 8

/* On 64-bit targets, two 256-byte names around a 4-byte page_id put page_name at 260 and param_ids
   at 516. Eight 4-byte ids end at 548, and the bool after them rounds the size up to 552 for
   4-byte alignment. */
typedef struct clap_remote_controls_page {
    char section_name[CLAP_NAME_SIZE];
    clap_id page_id;
    char page_name[CLAP_NAME_SIZE];
    clap_id param_ids[CLAP_REMOTE_CONTROLS_COUNT];
    bool is_for_preset;
} clap_remote_controls_page_t;

typedef struct clap_plugin_remote_controls {
    uint32_t(CLAP_ABI* count)(const clap_plugin_t* plugin);
    /* page_index runs from 0 to count - 1. The page's own page_id is what
       clap_host_remote_controls.suggest_page later names. */
    bool(CLAP_ABI* get)(const clap_plugin_t* plugin, uint32_t page_index, clap_remote_controls_page_t* page);
} clap_plugin_remote_controls_t;

typedef struct clap_host_remote_controls {
    void(CLAP_ABI* changed)(const clap_host_t* host);
    void(CLAP_ABI* suggest_page)(const clap_host_t* host, clap_id page_id);
} clap_host_remote_controls_t;

/* ---- render ------------------------------------------------------------- */

#define CLAP_EXT_RENDER "clap.render"

enum {
    CLAP_RENDER_REALTIME = 0,
    CLAP_RENDER_OFFLINE = 1,
};
/* The constants are enum ints, so the mode travels as a signed 32-bit value. */
typedef int32_t clap_plugin_render_mode;

typedef struct clap_plugin_render {
    bool(CLAP_ABI* has_hard_realtime_requirement)(const clap_plugin_t* plugin);
    /* Returns false for a mode the plug-in cannot switch to. */
    bool(CLAP_ABI* set)(const clap_plugin_t* plugin, clap_plugin_render_mode mode);
} clap_plugin_render_t;

/* ---- state -------------------------------------------------------------- */

#define CLAP_EXT_STATE "clap.state"

typedef struct clap_plugin_state {
    /* save writes the whole state to the host's stream, and load reads one back. Each returns
       false when the stream or the data fails. */
    bool(CLAP_ABI* save)(const clap_plugin_t* plugin, const clap_ostream_t* stream);
    bool(CLAP_ABI* load)(const clap_plugin_t* plugin, const clap_istream_t* stream);
} clap_plugin_state_t;

typedef struct clap_host_state {
    /* Tells the host the current state differs from what it last saved. */
    void(CLAP_ABI* mark_dirty)(const clap_host_t* host);
} clap_host_state_t;

/* ---- tail --------------------------------------------------------------- */

#define CLAP_EXT_TAIL "clap.tail"

typedef struct clap_plugin_tail {
    /* Tail length in samples after input stops. The host reads it again after
       clap_host_tail.changed. */
    uint32_t(CLAP_ABI* get)(const clap_plugin_t* plugin);
} clap_plugin_tail_t;

typedef struct clap_host_tail {
    void(CLAP_ABI* changed)(const clap_host_t* host);
} clap_host_tail_t;

/* ---- thread check ------------------------------------------------------- */

#define CLAP_EXT_THREAD_CHECK "clap.thread-check"

/* Lets the plug-in ask which thread it is running on, for instance to check that a
   main-thread-only call did not come from audio processing. */
typedef struct clap_host_thread_check {
    bool(CLAP_ABI* is_main_thread)(const clap_host_t* host);
    bool(CLAP_ABI* is_audio_thread)(const clap_host_t* host);
} clap_host_thread_check_t;

/* ---- voice info --------------------------------------------------------- */

#define CLAP_EXT_VOICE_INFO "clap.voice-info"

enum {
    CLAP_VOICE_INFO_SUPPORTS_OVERLAPPING_NOTES = 1 << 0,
};

typedef struct clap_voice_info {
    uint32_t voice_count;
    uint32_t voice_capacity;
    /* Two 4-byte counts put this 8-byte field at offset 8 with no padding, 16 bytes in all. The
       one flag defined above uses only bit 0. */
    uint64_t flags;
} clap_voice_info_t;

typedef struct clap_plugin_voice_info {
    bool(CLAP_ABI* get)(const clap_plugin_t* plugin, clap_voice_info_t* info);
} clap_plugin_voice_info_t;

typedef struct clap_host_voice_info {
    void(CLAP_ABI* changed)(const clap_host_t* host);
} clap_host_voice_info_t;

/* ---- timer support ------------------------------------------------------ */

#define CLAP_EXT_TIMER_SUPPORT "clap.timer-support"

typedef struct clap_plugin_timer_support {
    /* timer_id is the id register_timer wrote, so a plug-in with several timers tells them apart
       by it. */
    void(CLAP_ABI* on_timer)(const clap_plugin_t* plugin, clap_id timer_id);
} clap_plugin_timer_support_t;

typedef struct clap_host_timer_support {
    /* The period is in milliseconds. On success the new id is written to timer_id and is needed
       later for unregister_timer. */
    bool(CLAP_ABI* register_timer)(const clap_host_t* host, uint32_t period_ms, clap_id* timer_id);
    bool(CLAP_ABI* unregister_timer)(const clap_host_t* host, clap_id timer_id);
} clap_host_timer_support_t;

/* ---- posix fd support --------------------------------------------------- */

#define CLAP_EXT_POSIX_FD_SUPPORT "clap.posix-fd-support"

enum {
    CLAP_POSIX_FD_READ = 1 << 0,
    CLAP_POSIX_FD_WRITE = 1 << 1,
    CLAP_POSIX_FD_ERROR = 1 << 2,
};
typedef uint32_t clap_posix_fd_flags_t;

typedef struct clap_plugin_posix_fd_support {
    /* Called for an fd registered through register_fd; flags report which of the requested events
       occurred. */
    void(CLAP_ABI* on_fd)(const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t flags);
} clap_plugin_posix_fd_support_t;

typedef struct clap_host_posix_fd_support {
    bool(CLAP_ABI* register_fd)(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
    bool(CLAP_ABI* modify_fd)(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
    bool(CLAP_ABI* unregister_fd)(const clap_host_t* host, int fd);
} clap_host_posix_fd_support_t;

/* ---- ids the plug-in refuses -------------------------------------------- */

#define CLAP_EXT_NOTE_PORTS "clap.note-ports"

#ifdef __cplusplus
}
#endif

/* ---- layout checks (x86-64, LP64) --------------------------------------- */
#if defined(__x86_64__) || defined(_M_X64) || defined(__aarch64__)
QB_CLAP_ASSERT(sizeof(clap_audio_port_info_t) == 288, "clap_audio_port_info");
/* Worked offsets: the 4-byte id puts name at 4; flags at 260 fixes CLAP_NAME_SIZE at 256;
   channel_count ends at 268, so the pointer port_type is aligned up to 272. */
QB_CLAP_ASSERT(offsetof(clap_audio_port_info_t, name) == 4, "clap_audio_port_info.name");
QB_CLAP_ASSERT(offsetof(clap_audio_port_info_t, flags) == 260, "clap_audio_port_info.flags");
QB_CLAP_ASSERT(offsetof(clap_audio_port_info_t, channel_count) == 264, "clap_audio_port_info.channel_count");
QB_CLAP_ASSERT(offsetof(clap_audio_port_info_t, port_type) == 272, "clap_audio_port_info.port_type");
QB_CLAP_ASSERT(offsetof(clap_audio_port_info_t, in_place_pair) == 280, "clap_audio_port_info.in_place_pair");
/* Two function pointers of 8 bytes each. */
QB_CLAP_ASSERT(sizeof(clap_plugin_audio_ports_t) == 16, "clap_plugin_audio_ports");
QB_CLAP_ASSERT(sizeof(clap_audio_ports_config_t) == 304, "clap_audio_ports_config");
QB_CLAP_ASSERT(offsetof(clap_audio_ports_config_t, input_port_count) == 260,
               "clap_audio_ports_config.input_port_count");
QB_CLAP_ASSERT(offsetof(clap_audio_ports_config_t, output_port_count) == 264,
               "clap_audio_ports_config.output_port_count");
/* The one-byte bool sits at 268, so the next uint32_t is padded from 269 to 272. The same happens
   after has_main_output at 288. */
QB_CLAP_ASSERT(offsetof(clap_audio_ports_config_t, has_main_input) == 268, "clap_audio_ports_config.has_main_input");
QB_CLAP_ASSERT(offsetof(clap_audio_ports_config_t, main_input_channel_count) == 272,
               "clap_audio_ports_config.main_input_channel_count");
/* main_input_channel_count ends at 276, so four bytes of padding align the pointer to 280. */
QB_CLAP_ASSERT(offsetof(clap_audio_ports_config_t, main_input_port_type) == 280,
               "clap_audio_ports_config.main_input_port_type");
QB_CLAP_ASSERT(offsetof(clap_audio_ports_config_t, has_main_output) == 288, "clap_audio_ports_config.has_main_output");
QB_CLAP_ASSERT(offsetof(clap_audio_ports_config_t, main_output_channel_count) == 292,
               "clap_audio_ports_config.main_output_channel_count");
QB_CLAP_ASSERT(offsetof(clap_audio_ports_config_t, main_output_port_type) == 296,
               "clap_audio_ports_config.main_output_port_type");
QB_CLAP_ASSERT(sizeof(clap_plugin_audio_ports_config_t) == 24, "clap_plugin_audio_ports_config");
QB_CLAP_ASSERT(sizeof(clap_window_t) == 16, "clap_window");
QB_CLAP_ASSERT(offsetof(clap_window_t, x11) == 8, "clap_window.x11");
QB_CLAP_ASSERT(sizeof(clap_gui_resize_hints_t) == 12, "clap_gui_resize_hints");
QB_CLAP_ASSERT(offsetof(clap_gui_resize_hints_t, aspect_ratio_width) == 4, "clap_gui_resize_hints.aspect_ratio_width");
/* Fifteen pointers of 8 bytes make 120. set_parent is the eleventh entry, 10 x 8 = 80, and hide is
   the fifteenth, at 112. */
QB_CLAP_ASSERT(sizeof(clap_plugin_gui_t) == 120, "clap_plugin_gui");
QB_CLAP_ASSERT(offsetof(clap_plugin_gui_t, set_parent) == 80, "clap_plugin_gui.set_parent");
QB_CLAP_ASSERT(offsetof(clap_plugin_gui_t, hide) == 112, "clap_plugin_gui.hide");
QB_CLAP_ASSERT(sizeof(clap_host_gui_t) == 40, "clap_host_gui");
QB_CLAP_ASSERT(sizeof(clap_plugin_latency_t) == 8, "clap_plugin_latency");
QB_CLAP_ASSERT(sizeof(clap_host_latency_t) == 8, "clap_host_latency");
/* 1320 = 16 bytes for id, flags and cookie, + 256 for name, + 1024 for module, + 3 x 8 for the
   doubles. */
QB_CLAP_ASSERT(sizeof(clap_param_info_t) == 1320, "clap_param_info");
QB_CLAP_ASSERT(offsetof(clap_param_info_t, flags) == 4, "clap_param_info.flags");
QB_CLAP_ASSERT(offsetof(clap_param_info_t, cookie) == 8, "clap_param_info.cookie");
QB_CLAP_ASSERT(offsetof(clap_param_info_t, name) == 16, "clap_param_info.name");
QB_CLAP_ASSERT(offsetof(clap_param_info_t, module) == 272, "clap_param_info.module");
QB_CLAP_ASSERT(offsetof(clap_param_info_t, min_value) == 1296, "clap_param_info.min_value");
QB_CLAP_ASSERT(offsetof(clap_param_info_t, max_value) == 1304, "clap_param_info.max_value");
QB_CLAP_ASSERT(offsetof(clap_param_info_t, default_value) == 1312, "clap_param_info.default_value");
QB_CLAP_ASSERT(sizeof(clap_plugin_params_t) == 48, "clap_plugin_params");
QB_CLAP_ASSERT(offsetof(clap_plugin_params_t, flush) == 40, "clap_plugin_params.flush");
QB_CLAP_ASSERT(sizeof(clap_host_params_t) == 24, "clap_host_params");
QB_CLAP_ASSERT(offsetof(clap_host_params_t, request_flush) == 16, "clap_host_params.request_flush");
QB_CLAP_ASSERT(sizeof(clap_remote_controls_page_t) == 552, "clap_remote_controls_page");
QB_CLAP_ASSERT(offsetof(clap_remote_controls_page_t, page_id) == 256, "clap_remote_controls_page.page_id");
QB_CLAP_ASSERT(offsetof(clap_remote_controls_page_t, page_name) == 260, "clap_remote_controls_page.page_name");
QB_CLAP_ASSERT(offsetof(clap_remote_controls_page_t, param_ids) == 516, "clap_remote_controls_page.param_ids");
QB_CLAP_ASSERT(offsetof(clap_remote_controls_page_t, is_for_preset) == 548, "clap_remote_controls_page.is_for_preset");
QB_CLAP_ASSERT(sizeof(clap_plugin_remote_controls_t) == 16, "clap_plugin_remote_controls");
QB_CLAP_ASSERT(sizeof(clap_host_remote_controls_t) == 16, "clap_host_remote_controls");
QB_CLAP_ASSERT(sizeof(clap_plugin_render_t) == 16, "clap_plugin_render");
QB_CLAP_ASSERT(sizeof(clap_plugin_state_t) == 16, "clap_plugin_state");
QB_CLAP_ASSERT(sizeof(clap_plugin_tail_t) == 8, "clap_plugin_tail");
QB_CLAP_ASSERT(sizeof(clap_host_thread_check_t) == 16, "clap_host_thread_check");
QB_CLAP_ASSERT(sizeof(clap_voice_info_t) == 16, "clap_voice_info");
QB_CLAP_ASSERT(offsetof(clap_voice_info_t, flags) == 8, "clap_voice_info.flags");
QB_CLAP_ASSERT(sizeof(clap_host_voice_info_t) == 8, "clap_host_voice_info");
QB_CLAP_ASSERT(sizeof(clap_host_timer_support_t) == 16, "clap_host_timer_support");
QB_CLAP_ASSERT(sizeof(clap_host_posix_fd_support_t) == 24, "clap_host_posix_fd_support");
#endif

#endif /* QB_PLATFORM_CLAP_EXT_H */
