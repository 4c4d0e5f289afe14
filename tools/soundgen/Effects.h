#pragma once
// The game's sound effects, each a pure function of fixed seeds: the same samples every run.
//
// Engine and Skid are loops (the game plays them looped): whole periods of every component, so
// the last sample flows into the first. The others are one-shots that fade to silence.

#include "tools/soundgen/Synth.h"

namespace whirlix::soundgen {

// The car's engine hum: an 80 Hz firing note with its harmonics, a 40 Hz lope, combustion noise
// pulsing with the firing and a low rumble. 1.5 s loop.
Signal MakeEngine();
// A tyre skid: band-passed road noise with a chattering level and a wavering ~1.1 kHz squeal.
// 1 s loop.
Signal MakeSkid();
// A crash: a noise burst with a fast attack, a falling low thump and the crunch of debris and
// bent panels. 1.2 s.
Signal MakeCrash();
// A metal hit: a struck bar's inharmonic partials over a sheet-metal ring, each decaying at its
// own rate. 0.8 s.
Signal MakeMetalHit();
// A camera shutter: two mechanical clicks 80 ms apart with the blades' rustle between. 0.3 s.
Signal MakeShutter();
// A coin pick-up: two quick rising bell tones, B5 then E6. 0.5 s.
Signal MakeCoin();

}  // namespace whirlix::soundgen
