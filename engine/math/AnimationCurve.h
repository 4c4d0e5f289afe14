#pragma once
// A value that changes over time, drawn through keyframes: used for easing, engine sound pitch,
// bobbing pickups and the like. Times are in seconds (or any unit the caller picks); tangents are
// slopes in value per unit of time.
//
// Between two keys the curve is a cubic Hermite segment that leaves the first key with its
// outTangent and arrives at the second with its inTangent; with all tangents 0 it eases in and out
// like SmoothStep. Before the first key and after the last, the wrap modes decide what happens.

#include <vector>

namespace engine {

struct Keyframe {
  float time = 0;
  float value = 0;
  // Slope arriving at this key (used by the segment before it) and leaving it (the one after).
  float inTangent = 0;
  float outTangent = 0;

  constexpr bool operator==(const Keyframe&) const = default;
};

// How a curve answers for times outside its keys.
enum class WrapMode {
  Clamp,     // Holds the first (or last) key's value.
  Loop,      // Repeats the keys' range: a time one range-length later gives the same value.
  PingPong,  // Runs the keys' range forwards, then backwards, and so on.
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  // Keys in any order; they are sorted by time, and keys at equal times keep their order.
  explicit AnimationCurve(std::vector<Keyframe> keyframes);

  // Inserts `key` in time order, after any keys at the same time, and answers its index. Two keys
  // at one time make a step: the earlier one ends the segment before, the later one starts the
  // segment after.
  int AddKey(Keyframe key);
  // Sorted by time.
  const std::vector<Keyframe>& Keys() const { return keys; }

  // Both default to Clamp.
  WrapMode PreWrapMode() const { return preWrapMode; }
  void SetPreWrapMode(WrapMode mode) { preWrapMode = mode; }
  WrapMode PostWrapMode() const { return postWrapMode; }
  void SetPostWrapMode(WrapMode mode) { postWrapMode = mode; }

  // The curve's value at `time`: 0 with no keys, the key's value with one. Allocates nothing, so
  // it is cheap to call every frame.
  float Evaluate(float time) const;

 private:
  std::vector<Keyframe> keys;
  WrapMode preWrapMode = WrapMode::Clamp;
  WrapMode postWrapMode = WrapMode::Clamp;
};

}  // namespace engine
