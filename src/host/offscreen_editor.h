#pragma once
// A private extension of this plug-in, not part of CLAP: it opens the editor
// in a window without a screen and hands back its frames as pixels, so the
// snapshot tool and tests can look at the editor of the built plug-in without
// a display. Hosts never ask for it. Main thread only, like "clap.gui".
#include <stdint.h>

#include "platform/clap/clap.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QB_EXT_OFFSCREEN_EDITOR "pl.tessaloom.quillbend.offscreen-editor"

enum {
    QB_OFFSCREEN_POINTER_MOVED = 0,
    QB_OFFSCREEN_POINTER_LEFT = 1,
    QB_OFFSCREEN_BUTTON = 2,  // button 0 primary, 1 secondary, 2 middle
    QB_OFFSCREEN_WHEEL = 3,   // x, y: scroll distance in points
    // button: 0 Tab, 1 Space, 2 Enter, 3 Escape; modifiers: QB_OFFSCREEN_SHIFT ...
    QB_OFFSCREEN_KEY = 4,
    QB_OFFSCREEN_FOCUS_LOST = 5,  // the window no longer gets the keyboard
};

enum {
    QB_OFFSCREEN_SHIFT = 1,
    QB_OFFSCREEN_CTRL = 2,
    QB_OFFSCREEN_ALT = 4,
};

typedef struct qb_offscreen_event {
    uint32_t kind;
    float x;
    float y;
    uint32_t button;
    uint32_t pressed;
    uint32_t modifiers;
} qb_offscreen_event_t;

typedef struct qb_plugin_offscreen_editor {
    // Opens the window and tells its size in pixels; false when one is open
    // already or none can be made.
    bool(CLAP_ABI* open)(const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
    // One frame with these input events, at this time in seconds.
    bool(CLAP_ABI* frame)(const clap_plugin_t* plugin, const qb_offscreen_event_t* events, uint32_t count, double time);
    // The last frame as RGBA, top row first, into width * height * 4 bytes.
    bool(CLAP_ABI* read_rgba)(const clap_plugin_t* plugin, uint8_t* rgba, uint32_t size);
    void(CLAP_ABI* close)(const clap_plugin_t* plugin);
} qb_plugin_offscreen_editor_t;

#ifdef __cplusplus
}
#endif

namespace qb {
const qb_plugin_offscreen_editor_t* offscreen_editor_table() noexcept;
}
