#pragma once
// Scalar helpers shared by the whole engine and game: constants, clamping, interpolation,
// wrapping and angle arithmetic. Angles are in degrees unless a name says otherwise.
//
// Index: constants; clamping and rounding; interpolation; wrapping and angles; comparison.

#include <cmath>

namespace engine::Mathf {

// ---- constants -------------------------------------------------------------------------------
inline constexpr float Pi = 3.14159265358979323846f;
// Multiply degrees by Deg2Rad to get radians, and radians by Rad2Deg to get degrees.
inline constexpr float Deg2Rad = Pi / 180.0f;
inline constexpr float Rad2Deg = 180.0f / Pi;
// Lengths and differences below this count as zero: vectors shorter than it normalise to zero
// and Approximately() accepts differences up to it (scaled up for large values).
inline constexpr float Epsilon = 1e-5f;

// ---- clamping and rounding -------------------------------------------------------------------
constexpr float Clamp(float value, float min, float max) {
  return value < min ? min : (value > max ? max : value);
}
constexpr int Clamp(int value, int min, int max) {
  return value < min ? min : (value > max ? max : value);
}
constexpr float Clamp01(float value) {
  return Clamp(value, 0.0f, 1.0f);
}

// 1 for zero and positive values, -1 for negative ones (never 0, unlike std::signbit tricks).
constexpr float Sign(float value) {
  return value >= 0.0f ? 1.0f : -1.0f;
}

inline int FloorToInt(float value) {
  return static_cast<int>(std::floor(value));
}
inline int CeilToInt(float value) {
  return static_cast<int>(std::ceil(value));
}
inline int RoundToInt(float value) {
  return static_cast<int>(std::lround(value));
}

// ---- interpolation ---------------------------------------------------------------------------
constexpr float LerpUnclamped(float from, float to, float t) {
  return from + (to - from) * t;
}
// `t` is clamped to 0..1, so the answer never leaves the range between `from` and `to`.
constexpr float Lerp(float from, float to, float t) {
  return LerpUnclamped(from, to, Clamp01(t));
}

// Where `value` lies between `from` and `to`, as a factor clamped to 0..1; 0 when from == to.
constexpr float InverseLerp(float from, float to, float value) {
  return from != to ? Clamp01((value - from) / (to - from)) : 0.0f;
}

// Steps `current` towards `target` by at most `maxDelta`, without overshooting.
// A negative `maxDelta` moves away from the target.
constexpr float MoveTowards(float current, float target, float maxDelta) {
  float difference = target - current;
  if ((difference < 0.0f ? -difference : difference) <= maxDelta) return target;
  return current + Sign(difference) * maxDelta;
}

// Hermite ease between `from` and `to`: zero slope at both ends; `t` is clamped to 0..1.
constexpr float SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  t = t * t * (3.0f - 2.0f * t);
  return from + (to - from) * t;
}

// ---- wrapping and angles ---------------------------------------------------------------------
// Wraps `t` into 0..length (length > 0), so that negatives continue the pattern:
// Repeat(-0.25, 1) = 0.75.
inline float Repeat(float t, float length) {
  return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

// Bounces `t` back and forth between 0 and `length`: 0, 1, 0, 1... for whole multiples.
inline float PingPong(float t, float length) {
  t = Repeat(t, length * 2.0f);
  return length - std::fabs(t - length);
}

// The shortest turn in degrees from `current` to `target`, in (-180, 180]:
// DeltaAngle(350, 10) = 20.
inline float DeltaAngle(float current, float target) {
  float delta = Repeat(target - current, 360.0f);
  return delta > 180.0f ? delta - 360.0f : delta;
}

// Lerp for angles in degrees: takes the shortest way round; `t` is clamped to 0..1.
inline float LerpAngle(float from, float to, float t) {
  return from + DeltaAngle(from, to) * Clamp01(t);
}

// ---- comparison ------------------------------------------------------------------------------
// True when a and b differ by at most Epsilon, relative to their size once it passes 1, so
// that both tiny and large values compare sensibly after a few float operations.
inline bool Approximately(float a, float b) {
  float scale = std::fmax(1.0f, std::fmax(std::fabs(a), std::fabs(b)));
  return std::fabs(a - b) <= Epsilon * scale;
}

}  // namespace engine::Mathf
