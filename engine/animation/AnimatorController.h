#pragma once
// Animator controllers: the state machines that Animator components run, read from
// assets/controllers/<Name>.json (docs/animation.md describes the format).
//
// A controller has boolean parameters, one or more layers of states with transitions between
// them, and the clips its states play. A clip keys properties of the animated object and of its
// descendants (by path) over its length in seconds.
//
// Controllers are checked in full when they are read; a bad file throws AssetError naming the
// file, the place (state, transition, clip, track, key) and the reason. Each file is read once
// per engine and shared by every animator that names it.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Engine;

// What a clip's track keys. Every value is four floats: a flag is 0 or 1 in the first, a
// vector uses three, a colour all four (r, g, b, a).
enum class AnimatedProperty {
  Active,         // the object's own active flag; step keys
  LocalPosition,  // Vector3, linear
  LocalScale,     // Vector3, linear
  Color,          // the colour of the object's TextMesh; linear
};
using AnimatedValue = std::array<float, 4>;

// The name a track uses for the property ("localPosition").
std::string_view PropertyName(AnimatedProperty property);

struct AnimationTrack {
  // Relative to the animated object: "" is the object itself, "Flash/Photo" a descendant.
  std::string path;
  AnimatedProperty property = AnimatedProperty::Active;
  // Key times increase strictly and lie within the clip's length; values go with them.
  std::vector<float> times;
  std::vector<AnimatedValue> values;

  // The value at `time` seconds: before the first key the first value, after the last key the
  // last value; in between a step (Active) or a linear blend of the two neighbouring keys.
  AnimatedValue Sample(float time) const;
};

struct AnimationClip {
  std::string name;
  float length = 1;  // seconds, above 0
  std::vector<AnimationTrack> tracks;
};

struct AnimatorParameter {
  std::string name;
  bool defaultValue = false;
};

struct AnimatorCondition {
  int parameter = 0;  // index into the controller's parameters
  bool value = true;
};

struct AnimatorTransition {
  static constexpr int AnyState = -1;
  int from = AnyState;  // a state of the layer, or AnyState
  int to = 0;
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  // The source state's normalized time (time / clip length, not wrapped) at which the
  // transition may fire.
  float exitTime = 1;
  // Seconds of cross-fade; 0 switches at once.
  float duration = 0;
};

struct AnimatorState {
  std::string name;
  std::string tag;
  int clip = -1;  // index into the controller's clips; -1: a resting state without a clip
  float speed = 1;
  bool loop = false;
};

struct AnimatorLayer {
  std::string name;
  int defaultState = 0;
  std::vector<AnimatorState> states;
  // In file order.
  std::vector<AnimatorTransition> transitions;
  // For each state, the transitions that may leave it (its own and the any-state ones), as
  // indices into `transitions`, in file order.
  std::vector<std::vector<int>> candidates;

  // The index of the state of that name, or -1.
  int FindState(std::string_view state) const;
};

struct AnimatorController {
  // The asset path it was read from ("controllers/Ui.json"), for messages.
  std::string file;
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorLayer> layers;
  std::vector<AnimationClip> clips;

  // The index of the parameter of that name, or -1.
  int FindParameter(std::string_view parameter) const;
};

// Reads a controller document; `file` names it in messages. Throws AssetError for a bad one.
AnimatorController ParseAnimatorController(std::string_view text, std::string_view file);

// The controller `name` (the file controllers/<name>.json), read once per engine and kept for
// the engine's life. Throws AssetError for a missing or bad file (and reads it again on the next
// call).
std::shared_ptr<const AnimatorController> LoadAnimatorController(Engine& engine,
                                                                 std::string_view name);

}  // namespace engine
