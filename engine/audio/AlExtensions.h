#pragma once
// OpenAL Soft's extensions that engine/audio uses. The desktop has OpenAL Soft's own alext.h;
// Emscripten's OpenAL (over Web Audio) ships without one, so the few names are given here with
// OpenAL Soft's values. Each extension is still asked for at run time (alcIsExtensionPresent),
// and the browser's answers no to those it lacks, loopback included.

#include <AL/al.h>
#include <AL/alc.h>

#if defined(__EMSCRIPTEN__)
#define ALC_CONNECTED 0x313
#define AL_DIRECT_CHANNELS_SOFT 0x1033
#define ALC_FORMAT_CHANNELS_SOFT 0x1990
#define ALC_FORMAT_TYPE_SOFT 0x1991
#define ALC_FLOAT_SOFT 0x1406
#define ALC_STEREO_SOFT 0x1501
#define ALC_HRTF_SOFT 0x1992
#define ALC_OUTPUT_LIMITER_SOFT 0x199A
using LPALCLOOPBACKOPENDEVICESOFT = ALCdevice* (*)(const ALCchar*);
using LPALCISRENDERFORMATSUPPORTEDSOFT = ALCboolean (*)(ALCdevice*, ALCsizei, ALCenum, ALCenum);
using LPALCRENDERSAMPLESSOFT = void (*)(ALCdevice*, ALCvoid*, ALCsizei);
#else
#include <AL/alext.h>
#endif
