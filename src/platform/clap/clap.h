/* The whole CLAP 1.2.2 interface as this plug-in and its test host use it. */
#ifndef QB_PLATFORM_CLAP_H
#define QB_PLATFORM_CLAP_H
#include "platform/clap/clap_core.h"
#include "platform/clap/clap_ext.h"
#endif
