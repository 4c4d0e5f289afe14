#pragma once
// The game's music: an upbeat loop in C major at 125 beats per minute, 16 bars of 4/4
// (30.72 s). Four-on-the-floor drums, an octave-jumping bass, a soft pad with an arpeggio over
// it, and a lead melody from the fifth bar. Every tail (releases, echoes, reverb) wraps round
// to the start, so the loop plays on without a seam.

#include "tools/soundgen/Synth.h"

namespace whirlix::soundgen {

Signal MakeMusic();

}  // namespace whirlix::soundgen
