#pragma once
// Test support: how a car of the game's garage handles on an empty road, measured through the
// real input path (the Left key held for a number of 60 fps frames) and the real physics.
// `whirlix_balance handling` prints these figures; the handling test pins them loosely.

namespace whirlix::testing {

// A tap: the Left key held for `frames` frames from rest, then let go.
struct Tap {
  float moved = 0;          // world units towards the centre, from the press until it has stopped
  float drift = 0;          // of which after the release (from the last frame the key was held)
  float settleSeconds = 0;  // from the release until it stays within 0.5 mm of where it stops
};

// A hold: the Left key held for two seconds.
// A hold: the Left key held for 0.8 s.
struct SteadySlide {
  float speed = 0;         // world units per second towards the centre, at the end of the hold
  float reachSeconds = 0;  // from the press until the slide first reaches 90 % of that speed
};

Tap MeasureTap(int carIdx, int frames);
SteadySlide MeasureSteadySlide(int carIdx);

}  // namespace whirlix::testing
