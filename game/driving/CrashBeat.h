#pragma once
// CrashBeat: how the chase camera marks a crash, as a pure function of the seconds since it.
// A short shake that dies away, from a fixed pattern of two sines (the same every crash, no
// random numbers), and a slow move of the camera towards the place of the crash, along the
// line from the camera to it, so that the wreck grows where it stands on the screen.

#include "engine/core/Fields.h"
#include "engine/math/Vector2.h"

namespace whirlix {

struct CrashBeat {
  // Seconds the shake lasts; world units of its largest swing, at the crash.
  float shakeSeconds = 0.4f;
  float shakeAmplitude = 0.03f;
  // Seconds the move towards the crash takes, and how far it goes: a share of the distance
  // from the camera to the place of the crash (0.2 goes a fifth of the way).
  float zoomSeconds = 0.8f;
  float zoom = 0.2f;

  void Fields(engine::FieldVisitor& visitor) {
    visitor.Field("shakeSeconds", shakeSeconds);
    visitor.Field("shakeAmplitude", shakeAmplitude);
    visitor.Field("zoomSeconds", zoomSeconds);
    visitor.Field("zoom", zoom);
  }

  // The shake's offset along the camera's right (x) and up (y) axes, in world units, `seconds`
  // after the crash: 0 before it and from shakeSeconds on.
  engine::Vector2 Shake(float seconds) const;
  // The share of the way towards the crash, 0 at the crash, easing in and out to `zoom` at
  // zoomSeconds, and held there.
  float Zoom(float seconds) const;
};

}  // namespace whirlix
