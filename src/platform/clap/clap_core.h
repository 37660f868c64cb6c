/* The CLAP 1.2.2 C interface between a host and this plug-in: the records
 * that cross the boundary, laid out field for field as the interface defines
 * them. Hosts compiled against the interface read these records by offset, so
 * every size and offset that the plug-in depends on is asserted at the end of
 * the file for x86-64. Only what the plug-in or its test host uses is declared. */
#ifndef QB_PLATFORM_CLAP_CORE_H
#define QB_PLATFORM_CLAP_CORE_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(_WIN32)
/* On Windows every interface function pointer uses cdecl, so plug-in and host agree whatever the
   compiler's default convention is; elsewhere CLAP_ABI is empty and the platform default applies. */
#define CLAP_ABI __cdecl
#define CLAP_EXPORT __declspec(dllexport)
#else
#define CLAP_ABI
/* Default visibility keeps the entry symbol exported even when the build hides symbols by default. */
#define CLAP_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- version ---------------------------------------------------------- */

typedef struct clap_version {
    /* Three 32-bit fields, 12 bytes with no padding. */
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
} clap_version_t;

/* The interface version this header describes; CLAP_VERSION_INIT fills a clap_version_t with it. */
#define CLAP_VERSION_MAJOR 1
#define CLAP_VERSION_MINOR 2
#define CLAP_VERSION_REVISION 2
#define CLAP_VERSION_INIT \
    { CLAP_VERSION_MAJOR, CLAP_VERSION_MINOR, CLAP_VERSION_REVISION }

/* ---- ids and fixed text sizes ------------------------------------------ */

typedef uint32_t clap_id;
/* The all-ones id stands for no id at all. */
#define CLAP_INVALID_ID UINT32_MAX

#define CLAP_NAME_SIZE 256
#define CLAP_PATH_SIZE 1024

/* ---- descriptor --------------------------------------------------------- */

typedef struct clap_plugin_descriptor {
    /* The version comes first so a host can check it before reading the rest. The 12-byte version
       is padded to 16, so id starts at 16. Nine 8-byte pointers then end the record at 88. */
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    /* The host walks the array until the null entry, so the list must end with one. */
    const char* const* features; /* null-terminated */
} clap_plugin_descriptor_t;

/* ---- events ------------------------------------------------------------- */

typedef struct clap_event_header {
    /* Reading size lets a reader step over an event whose type it does not know. */
    uint32_t size; /* of the whole event, header included */
    uint32_t time; /* sample offset within the block */
    /* The type is read within the space given by space_id, and core events use space 0. */
    uint16_t space_id;
    uint16_t type;
    uint32_t flags;
} clap_event_header_t;

#define CLAP_CORE_EVENT_SPACE_ID 0

/* Bits for the header's flags field: live marks an event from a user's live action, and
   don't-record asks the host not to record it. */
enum clap_event_flags {
    CLAP_EVENT_IS_LIVE = 1 << 0,
    CLAP_EVENT_DONT_RECORD = 1 << 1,
};

enum {
    /* These are the type numbers events carry in the core space, so each must keep its value. */
    CLAP_EVENT_NOTE_ON = 0,
    CLAP_EVENT_NOTE_OFF = 1,
    CLAP_EVENT_NOTE_CHOKE = 2,
    CLAP_EVENT_NOTE_END = 3,
    CLAP_EVENT_NOTE_EXPRESSION = 4,
    CLAP_EVENT_PARAM_VALUE = 5,
    CLAP_EVENT_PARAM_MOD = 6,
    CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
    CLAP_EVENT_PARAM_GESTURE_END = 8,
    CLAP_EVENT_TRANSPORT = 9,
    CLAP_EVENT_MIDI = 10,
    CLAP_EVENT_MIDI_SYSEX = 11,
    CLAP_EVENT_MIDI2 = 12,
};

/* param_id and cookie name the parameter, and note_id, port_index, channel and key narrow the
   change to a note. key ends at 42, and six bytes of padding put the double value at 48, for 56
   bytes in all. */
typedef struct clap_event_param_value {
    clap_event_header_t header;
    clap_id param_id;
    /* An opaque pointer the plug-in gave the host for this parameter; it may be null. */
    void* cookie;
    int32_t note_id; /* -1: any */
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value;
} clap_event_param_value_t;

/* Same layout as the value event, but amount is an offset applied on top of the parameter's value
   instead of a new value. */
typedef struct clap_event_param_mod {
    clap_event_header_t header;
    clap_id param_id;
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double amount;
} clap_event_param_mod_t;

/* Marks the start or end of a user gesture on one parameter: the header plus the id, 20 bytes. */
typedef struct clap_event_param_gesture {
    clap_event_header_t header;
    clap_id param_id;
} clap_event_param_gesture_t;

/* Fixed-point times: the integer is the time multiplied by 2^31, so one beat is 2147483648 and
   half a second is 1073741824. */
typedef int64_t clap_beattime;
typedef int64_t clap_sectime;
#define CLAP_BEATTIME_FACTOR (1LL << 31)
#define CLAP_SECTIME_FACTOR (1LL << 31)

enum clap_transport_flags {
    /* The HAS_ bits say which groups of transport fields are filled; the remaining bits describe
       the playback state. */
    CLAP_TRANSPORT_HAS_TEMPO = 1 << 0,
    CLAP_TRANSPORT_HAS_BEATS_TIMELINE = 1 << 1,
    CLAP_TRANSPORT_HAS_SECONDS_TIMELINE = 1 << 2,
    CLAP_TRANSPORT_HAS_TIME_SIGNATURE = 1 << 3,
    CLAP_TRANSPORT_IS_PLAYING = 1 << 4,
    CLAP_TRANSPORT_IS_RECORDING = 1 << 5,
    CLAP_TRANSPORT_IS_LOOP_ACTIVE = 1 << 6,
    CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL = 1 << 7,
};

/* Four bytes of padding after the 32-bit flags put song_pos_beats at 24, the first 64-bit field.
   The two 16-bit time signature fields close the record at 104. */
typedef struct clap_event_transport {
    clap_event_header_t header;
    uint32_t flags;
    clap_beattime song_pos_beats;
    clap_sectime song_pos_seconds;
    double tempo;
    double tempo_inc;
    clap_beattime loop_start_beats;
    clap_beattime loop_end_beats;
    clap_sectime loop_start_seconds;
    clap_sectime loop_end_seconds;
    clap_beattime bar_start;
    int32_t bar_number;
    uint16_t tsig_num;
    uint16_t tsig_denom;
} clap_event_transport_t;

/* The host's event list for one block: size gives the count and get the event at an index, each
   called with the list itself. */
typedef struct clap_input_events {
    void* ctx;
    uint32_t(CLAP_ABI* size)(const struct clap_input_events* list);
    const clap_event_header_t*(CLAP_ABI* get)(const struct clap_input_events* list, uint32_t index);
} clap_input_events_t;

typedef struct clap_output_events {
    void* ctx;
    /* Returns false when the host does not take the event. */
    bool(CLAP_ABI* try_push)(const struct clap_output_events* list, const clap_event_header_t* event);
} clap_output_events_t;

/* ---- audio buffers and the process call -------------------------------- */

typedef struct clap_audio_buffer {
    /* Per-channel sample pointers, 32-bit or 64-bit. Bit n of constant_mask set means channel n
       holds one value for the whole block. */
    float** data32;
    double** data64;
    uint32_t channel_count;
    uint32_t latency;
    uint64_t constant_mask;
} clap_audio_buffer_t;

/* TAIL reports a tail still sounding; CONTINUE_IF_NOT_QUIET and SLEEP allow the host to stop
   calling process. */
typedef int32_t clap_process_status;
enum {
    CLAP_PROCESS_ERROR = 0,
    CLAP_PROCESS_CONTINUE = 1,
    CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
    CLAP_PROCESS_TAIL = 3,
    CLAP_PROCESS_SLEEP = 4,
};

/* One process call: frames_count samples per channel and two arrays of audio ports with their
   counts. Events come in through in_events and go out through out_events. steady_time is -1 when
   the host has no sample clock, and transport may be null. */
typedef struct clap_process {
    int64_t steady_time;
    uint32_t frames_count;
    const clap_event_transport_t* transport;
    const clap_audio_buffer_t* audio_inputs;
    clap_audio_buffer_t* audio_outputs;
    uint32_t audio_inputs_count;
    uint32_t audio_outputs_count;
    const clap_input_events_t* in_events;
    const clap_output_events_t* out_events;
} clap_process_t;

/* ---- host --------------------------------------------------------------- */

typedef struct clap_host {
    /* The 12-byte version pads to 16 before host_data. get_extension returns null for an extension
       the host lacks, and the request_ calls ask for a restart, a process call or a main-thread
       callback. */
    clap_version_t clap_version;
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    const void*(CLAP_ABI* get_extension)(const struct clap_host* host, const char* extension_id);
    void(CLAP_ABI* request_restart)(const struct clap_host* host);
    void(CLAP_ABI* request_process)(const struct clap_host* host);
    void(CLAP_ABI* request_callback)(const struct clap_host* host);
} clap_host_t;

/* ---- plug-in ------------------------------------------------------------ */

typedef struct clap_plugin {
    /* Every function gets this record back as its first argument; plugin_data is free for the
       plug-in's own instance pointer. */
    const clap_plugin_descriptor_t* desc;
    void* plugin_data;
    /* init runs before any other call and destroy ends the instance. activate fixes the sample
       rate and the block size bounds, and process runs only between start_processing and
       stop_processing. */
    bool(CLAP_ABI* init)(const struct clap_plugin* plugin);
    void(CLAP_ABI* destroy)(const struct clap_plugin* plugin);
    bool(CLAP_ABI* activate)(const struct clap_plugin* plugin, double sample_rate, uint32_t min_frames_count,
                             uint32_t max_frames_count);
    void(CLAP_ABI* deactivate)(const struct clap_plugin* plugin);
    bool(CLAP_ABI* start_processing)(const struct clap_plugin* plugin);
    void(CLAP_ABI* stop_processing)(const struct clap_plugin* plugin);
    void(CLAP_ABI* reset)(const struct clap_plugin* plugin);
    clap_process_status(CLAP_ABI* process)(const struct clap_plugin* plugin, const clap_process_t* process);
    const void*(CLAP_ABI* get_extension)(const struct clap_plugin* plugin, const char* id);
    void(CLAP_ABI* on_main_thread)(const struct clap_plugin* plugin);
} clap_plugin_t;

/* ---- factory and entry -------------------------------------------------- */

#define CLAP_PLUGIN_FACTORY_ID "clap.plugin-factory"

/* Returned by the entry for CLAP_PLUGIN_FACTORY_ID: it counts and describes the plug-ins in the
   file and creates one from a descriptor id, returning null for an id it does not know. */
typedef struct clap_plugin_factory {
    uint32_t(CLAP_ABI* get_plugin_count)(const struct clap_plugin_factory* factory);
    const clap_plugin_descriptor_t*(CLAP_ABI* get_plugin_descriptor)(const struct clap_plugin_factory* factory,
                                                                     uint32_t index);
    const clap_plugin_t*(CLAP_ABI* create_plugin)(const struct clap_plugin_factory* factory, const clap_host_t* host,
                                                  const char* plugin_id);
} clap_plugin_factory_t;

/* The exported record a host loads first: init takes the file's path before any get_factory call,
   and deinit comes last. */
typedef struct clap_plugin_entry {
    clap_version_t clap_version;
    bool(CLAP_ABI* init)(const char* plugin_path);
    void(CLAP_ABI* deinit)(void);
    const void*(CLAP_ABI* get_factory)(const char* factory_id);
} clap_plugin_entry_t;

/* ---- byte streams (saved state) ----------------------------------------- */

typedef struct clap_istream {
    /* ctx is the host's own handle, reached through the stream pointer. A read may return fewer
       bytes than asked, so readers loop until 0 or -1. */
    void* ctx;
    /* bytes read; 0 at the end of the stream, -1 on error */
    int64_t(CLAP_ABI* read)(const struct clap_istream* stream, void* buffer, uint64_t size);
} clap_istream_t;

typedef struct clap_ostream {
    /* A write may also take fewer bytes than offered, so writers loop on the count returned. */
    void* ctx;
    /* bytes written; -1 on error */
    int64_t(CLAP_ABI* write)(const struct clap_ostream* stream, const void* buffer, uint64_t size);
} clap_ostream_t;

#ifdef __cplusplus
}
#endif

/* ---- layout checks (x86-64, LP64) --------------------------------------- */
#if defined(__x86_64__) || defined(_M_X64) || defined(__aarch64__)
#ifdef __cplusplus
#define QB_CLAP_ASSERT(cond, msg) static_assert(cond, msg)
#else
/* C11's _Static_assert in C and static_assert in C++, so the same checks run when either language
   includes the header. */
#define QB_CLAP_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif
QB_CLAP_ASSERT(sizeof(clap_version_t) == 12, "clap_version");
QB_CLAP_ASSERT(sizeof(clap_plugin_descriptor_t) == 88, "clap_plugin_descriptor");
QB_CLAP_ASSERT(offsetof(clap_plugin_descriptor_t, id) == 16, "clap_plugin_descriptor.id");
QB_CLAP_ASSERT(offsetof(clap_plugin_descriptor_t, version) == 64, "clap_plugin_descriptor.version");
QB_CLAP_ASSERT(offsetof(clap_plugin_descriptor_t, features) == 80, "clap_plugin_descriptor.features");
/* 4+4+2+2+4 bytes, no padding. */
QB_CLAP_ASSERT(sizeof(clap_event_header_t) == 16, "clap_event_header");
QB_CLAP_ASSERT(offsetof(clap_event_header_t, space_id) == 8, "clap_event_header.space_id");
QB_CLAP_ASSERT(offsetof(clap_event_header_t, type) == 10, "clap_event_header.type");
QB_CLAP_ASSERT(offsetof(clap_event_header_t, flags) == 12, "clap_event_header.flags");
QB_CLAP_ASSERT(sizeof(clap_event_param_value_t) == 56, "clap_event_param_value");
QB_CLAP_ASSERT(offsetof(clap_event_param_value_t, param_id) == 16, "clap_event_param_value.param_id");
QB_CLAP_ASSERT(offsetof(clap_event_param_value_t, cookie) == 24, "clap_event_param_value.cookie");
QB_CLAP_ASSERT(offsetof(clap_event_param_value_t, note_id) == 32, "clap_event_param_value.note_id");
QB_CLAP_ASSERT(offsetof(clap_event_param_value_t, port_index) == 36, "clap_event_param_value.port_index");
QB_CLAP_ASSERT(offsetof(clap_event_param_value_t, channel) == 38, "clap_event_param_value.channel");
QB_CLAP_ASSERT(offsetof(clap_event_param_value_t, key) == 40, "clap_event_param_value.key");
QB_CLAP_ASSERT(offsetof(clap_event_param_value_t, value) == 48, "clap_event_param_value.value");
QB_CLAP_ASSERT(sizeof(clap_event_param_mod_t) == 56, "clap_event_param_mod");
QB_CLAP_ASSERT(offsetof(clap_event_param_mod_t, amount) == 48, "clap_event_param_mod.amount");
/* The header plus one 32-bit id, 20 bytes, with no tail padding since nothing wider than 4 bytes
   follows the header. */
QB_CLAP_ASSERT(sizeof(clap_event_param_gesture_t) == 20, "clap_event_param_gesture");
QB_CLAP_ASSERT(sizeof(clap_event_transport_t) == 104, "clap_event_transport");
QB_CLAP_ASSERT(offsetof(clap_event_transport_t, flags) == 16, "clap_event_transport.flags");
QB_CLAP_ASSERT(offsetof(clap_event_transport_t, song_pos_beats) == 24, "clap_event_transport.song_pos_beats");
QB_CLAP_ASSERT(offsetof(clap_event_transport_t, tempo) == 40, "clap_event_transport.tempo");
QB_CLAP_ASSERT(offsetof(clap_event_transport_t, bar_start) == 88, "clap_event_transport.bar_start");
QB_CLAP_ASSERT(offsetof(clap_event_transport_t, bar_number) == 96, "clap_event_transport.bar_number");
QB_CLAP_ASSERT(offsetof(clap_event_transport_t, tsig_num) == 100, "clap_event_transport.tsig_num");
QB_CLAP_ASSERT(offsetof(clap_event_transport_t, tsig_denom) == 102, "clap_event_transport.tsig_denom");
/* A context pointer and two function pointers. */
QB_CLAP_ASSERT(sizeof(clap_input_events_t) == 24, "clap_input_events");
QB_CLAP_ASSERT(sizeof(clap_output_events_t) == 16, "clap_output_events");
/* Two pointers, two 32-bit counts and the 64-bit mask: 8+8+4+4+8 = 32. */
QB_CLAP_ASSERT(sizeof(clap_audio_buffer_t) == 32, "clap_audio_buffer");
QB_CLAP_ASSERT(offsetof(clap_audio_buffer_t, channel_count) == 16, "clap_audio_buffer.channel_count");
QB_CLAP_ASSERT(offsetof(clap_audio_buffer_t, constant_mask) == 24, "clap_audio_buffer.constant_mask");
/* The 64-bit steady_time, then frames_count at 8 plus 4 bytes of padding, puts transport at 16.
   The two port counts share the slot at 40 and 44. */
QB_CLAP_ASSERT(sizeof(clap_process_t) == 64, "clap_process");
QB_CLAP_ASSERT(offsetof(clap_process_t, frames_count) == 8, "clap_process.frames_count");
QB_CLAP_ASSERT(offsetof(clap_process_t, transport) == 16, "clap_process.transport");
QB_CLAP_ASSERT(offsetof(clap_process_t, audio_inputs) == 24, "clap_process.audio_inputs");
QB_CLAP_ASSERT(offsetof(clap_process_t, audio_outputs) == 32, "clap_process.audio_outputs");
QB_CLAP_ASSERT(offsetof(clap_process_t, audio_inputs_count) == 40, "clap_process.audio_inputs_count");
QB_CLAP_ASSERT(offsetof(clap_process_t, audio_outputs_count) == 44, "clap_process.audio_outputs_count");
QB_CLAP_ASSERT(offsetof(clap_process_t, in_events) == 48, "clap_process.in_events");
QB_CLAP_ASSERT(offsetof(clap_process_t, out_events) == 56, "clap_process.out_events");
/* host_data at 16 and four string pointers put get_extension at 56, followed by three request
   functions. */
QB_CLAP_ASSERT(sizeof(clap_host_t) == 88, "clap_host");
QB_CLAP_ASSERT(offsetof(clap_host_t, host_data) == 16, "clap_host.host_data");
QB_CLAP_ASSERT(offsetof(clap_host_t, get_extension) == 56, "clap_host.get_extension");
QB_CLAP_ASSERT(offsetof(clap_host_t, request_restart) == 64, "clap_host.request_restart");
QB_CLAP_ASSERT(offsetof(clap_host_t, request_process) == 72, "clap_host.request_process");
QB_CLAP_ASSERT(offsetof(clap_host_t, request_callback) == 80, "clap_host.request_callback");
/* Two data pointers and ten function pointers: 12 × 8 = 96. */
QB_CLAP_ASSERT(sizeof(clap_plugin_t) == 96, "clap_plugin");
QB_CLAP_ASSERT(offsetof(clap_plugin_t, plugin_data) == 8, "clap_plugin.plugin_data");
QB_CLAP_ASSERT(offsetof(clap_plugin_t, init) == 16, "clap_plugin.init");
QB_CLAP_ASSERT(offsetof(clap_plugin_t, activate) == 32, "clap_plugin.activate");
QB_CLAP_ASSERT(offsetof(clap_plugin_t, reset) == 64, "clap_plugin.reset");
QB_CLAP_ASSERT(offsetof(clap_plugin_t, process) == 72, "clap_plugin.process");
QB_CLAP_ASSERT(offsetof(clap_plugin_t, get_extension) == 80, "clap_plugin.get_extension");
QB_CLAP_ASSERT(offsetof(clap_plugin_t, on_main_thread) == 88, "clap_plugin.on_main_thread");
/* Three function pointers. */
QB_CLAP_ASSERT(sizeof(clap_plugin_factory_t) == 24, "clap_plugin_factory");
/* The 12-byte version padded to 16, then three function pointers: 40. */
QB_CLAP_ASSERT(sizeof(clap_plugin_entry_t) == 40, "clap_plugin_entry");
QB_CLAP_ASSERT(offsetof(clap_plugin_entry_t, init) == 16, "clap_plugin_entry.init");
QB_CLAP_ASSERT(offsetof(clap_plugin_entry_t, get_factory) == 32, "clap_plugin_entry.get_factory");
/* A context pointer and one function pointer each. */
QB_CLAP_ASSERT(sizeof(clap_istream_t) == 16, "clap_istream");
QB_CLAP_ASSERT(sizeof(clap_ostream_t) == 16, "clap_ostream");
#endif

#endif /* QB_PLATFORM_CLAP_CORE_H */
