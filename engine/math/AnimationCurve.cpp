#include "engine/math/AnimationCurve.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "engine/math/Mathf.h"

namespace engine {
namespace {

bool EarlierThan(float time, const Keyframe& key) {
  return time < key.time;
}
bool KeyEarlier(const Keyframe& a, const Keyframe& b) {
  return a.time < b.time;
}

// Maps an offset from the first key (outside 0..length) back into 0..length.
float WrapOffset(WrapMode mode, float offset, float length) {
  switch (mode) {
    case WrapMode::Loop:
      return Mathf::Repeat(offset, length);
    case WrapMode::PingPong:
      return Mathf::PingPong(offset, length);
    case WrapMode::Clamp:
      break;
  }
  return Mathf::Clamp(offset, 0.0f, length);
}

}  // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keyframes) : keys(std::move(keyframes)) {
  std::stable_sort(keys.begin(), keys.end(), KeyEarlier);
}

int AnimationCurve::AddKey(Keyframe key) {
  auto at = std::upper_bound(keys.begin(), keys.end(), key.time, EarlierThan);
  at = keys.insert(at, key);
  return static_cast<int>(std::distance(keys.begin(), at));
}

float AnimationCurve::Evaluate(float time) const {
  if (keys.empty()) return 0.0f;
  const Keyframe& first = keys.front();
  const Keyframe& last = keys.back();
  float length = last.time - first.time;
  if (length <= 0.0f) return last.value;  // One key, or all at one time: nothing to wrap.

  if (time < first.time) {
    if (preWrapMode == WrapMode::Clamp) return first.value;
    time = first.time + WrapOffset(preWrapMode, time - first.time, length);
  } else if (time > last.time) {
    if (postWrapMode == WrapMode::Clamp) return last.value;
    time = first.time + WrapOffset(postWrapMode, time - first.time, length);
  }

  // The segment [a, b] with a.time <= time < b.time; at or past the last key (and for NaN, which
  // compares false with everything) there is none and the last value holds.
  auto next = std::upper_bound(keys.begin(), keys.end(), time, EarlierThan);
  if (next == keys.end()) return last.value;
  if (next == keys.begin()) return first.value;  // Not reachable past the checks above; a guard.
  const Keyframe& a = *std::prev(next);
  const Keyframe& b = *next;

  // Cubic Hermite on s = 0..1 across the segment. The tangents are per unit time, so they are
  // scaled by the segment's duration to become per unit s.
  float span = b.time - a.time;
  float s = (time - a.time) / span;
  float s2 = s * s;
  float s3 = s2 * s;
  float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
  float h10 = s3 - 2.0f * s2 + s;
  float h01 = -2.0f * s3 + 3.0f * s2;
  float h11 = s3 - s2;
  return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

}  // namespace engine
