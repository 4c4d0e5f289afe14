#pragma once
// Animator: runs an animator controller (assets/controllers/<controller>.json, see
// docs/animation.md) on its object and the object's descendants.
//
// Each layer is in one state at a time. Every Update, on each layer in order: the current state's
// time advances by the frame's DeltaTime times the state's speed; the transitions that may leave
// it (its own and the any-state ones, in file order) are checked and the first that holds starts;
// then every layer's clip is applied at its time, later layers over earlier ones.
//
// A transition without a cross-fade switches at once: the state being left is applied one last
// time where its time has got to, and the destination starts from its beginning. A cross-fade
// runs to its end before any other transition of its layer is checked. A transition from any
// state does not restart the state it leads to.
//
// The animator binds to its objects once: at Start, or at the first call below, whichever comes
// first; it binds again (back to the default states and parameter values) when `controller`
// changes. Binding reads the controller (AssetError for a bad file) and finds the object of every
// track of every clip (AssetError naming the track's path when there is none). After that, frames
// do not allocate.
//
// Calls that name a state, parameter or layer the controller does not have are programming
// mistakes and throw std::logic_error naming it.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimatorController.h"
#include "engine/core/Component.h"
#include "engine/render/TextMesh.h"

namespace engine {

class Animator final : public Component {
 public:
  void Fields(FieldVisitor& visitor) override { visitor.Field("controller", controller); }
  void Start() override;
  void Update() override;

  // Jumps to `state` on `layer` now, at `normalizedTime` (0 the start of its clip, 1 the end),
  // ending any cross-fade of that layer, and applies the result at once. Resumes a stopped
  // animator.
  void Play(std::string_view state, int layer = 0, float normalizedTime = 0);
  // Stops playback: time does not advance, no transition starts and nothing is applied until the
  // next Play. Parameters may still be set.
  void Stop();
  bool IsPlaying();

  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name);

  // The state the layer is in. During a cross-fade that is still the state being left; it
  // becomes the destination when the fade is complete.
  const std::string& CurrentStateName(int layer = 0);
  const std::string& CurrentStateTag(int layer = 0);
  bool IsInTransition(int layer = 0);
  // The current state's time over its clip's length: 1.5 is half-way through the second loop of
  // a looping clip, or half a length past the end of a clamped one. Always 0 without a clip.
  float NormalizedTime(int layer = 0);
  int LayerCount();

  // The controller in use; null before binding or when `controller` is empty.
  const AnimatorController* Controller() const { return loaded.get(); }

  // The controller's name: "Ui" runs controllers/Ui.json. Empty: the animator does nothing.
  std::string controller;

 private:
  // One property of one object that some clip of the controller keys.
  struct Binding {
    std::string path;
    AnimatedProperty property = AnimatedProperty::Active;
    Ref<engine::GameObject> object;
    // Where a colour goes. A TextMesh for now; a renderer's material is another such target.
    Ref<TextMesh> text;
  };
  struct LayerRun {
    int state = 0;
    double time = 0;
    // The destination of a cross-fade in progress, or -1.
    int next = -1;
    double nextTime = 0;
    double fadeElapsed = 0;
    double fadeDuration = 0;
    // Each binding's value when the current cross-fade began.
    std::vector<AnimatedValue> fadeStart;
  };

  void EnsureBound();
  void Bind();
  std::size_t LayerIndex(int layer) const;
  [[noreturn]] void Fail(const std::string& reason) const;

  void Step(std::size_t layer, double deltaTime);
  bool Holds(const AnimatorLayer& layer, const AnimatorTransition& transition,
             const LayerRun& run) const;
  void Begin(std::size_t layer, const AnimatorTransition& transition);
  void Apply();
  void ApplyLayer(std::size_t layer);
  // The state's clip at that state time.
  void ApplyState(const AnimatorState& state, double time);
  // The time within the state's clip for a state time.
  float ClipTime(const AnimatorState& state, double time) const;
  double Normalized(const AnimatorState& state, double time) const;
  AnimatedValue Read(const Binding& binding) const;
  void Write(const Binding& binding, const AnimatedValue& value);

  std::shared_ptr<const AnimatorController> loaded;
  std::string boundController;
  bool bound = false;
  bool playing = false;
  std::vector<bool> parameters;
  std::vector<Binding> bindings;
  // For each clip and track, its binding; for each clip and binding, its track or -1.
  std::vector<std::vector<int>> trackBinding;
  std::vector<std::vector<int>> bindingTrack;
  std::vector<LayerRun> runs;
};

}  // namespace engine
