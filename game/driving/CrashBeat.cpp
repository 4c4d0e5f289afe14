#include "game/driving/CrashBeat.h"

#include <algorithm>
#include <cmath>

namespace whirlix {

namespace {

constexpr float TwoPi = 6.28318531f;
// Hertz of the sideways and the up-and-down swing: unrelated, so the shake does not trace a
// line, and fast enough that a 0.4 s shake swings several times.
constexpr float SideHertz = 17;
constexpr float UpHertz = 23;

}  // namespace

engine::Vector2 CrashBeat::Shake(float seconds) const {
  if (!(seconds >= 0) || seconds >= shakeSeconds) return {0, 0};
  // Quadratic decay: strongest at the crash, gone smoothly at shakeSeconds.
  float left = 1 - seconds / shakeSeconds;
  float size = shakeAmplitude * left * left;
  return {size * std::sin(TwoPi * SideHertz * seconds),
          size * std::sin(TwoPi * UpHertz * seconds + 1.3f)};
}

float CrashBeat::Zoom(float seconds) const {
  if (!(seconds > 0)) return 0;
  if (zoomSeconds <= 0 || seconds >= zoomSeconds) return zoom;
  float t = seconds / zoomSeconds;
  return zoom * t * t * (3 - 2 * t);  // smoothstep
}

}  // namespace whirlix
