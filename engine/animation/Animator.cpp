/*
 * Plays animation clips on an object and its descendants by stepping one small state machine per
 * layer. Bind turns the controller's tracks into a flat list of bindings, each one property of one
 * object, and builds index tables between tracks and bindings so that frames need no lookups by
 * path. Update then steps each layer's LayerRun, where Holds decides whether a transition may
 * start and Begin starts it, and Apply samples the clips and sends the values through Write. The
 * public calls go through EnsureBound first, because the tables, parameters and runs are valid
 * only for the controller named in boundController.
 */
#include "engine/animation/Animator.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/assets/AssetError.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine {
namespace {

// Wraps names in quotes for error messages, so that an empty or blank name is still visible.
std::string Quote(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// Names a track in binding errors. An empty path means the animator's own object and is shown as
// ".", which the controller file accepts for the same thing.
std::string TrackPlace(const AnimationClip& clip, const AnimationTrack& track) {
  return "clip " + Quote(clip.name) + ": track " + Quote(track.path.empty() ? "." : track.path);
}

AnimatedValue Lerp(const AnimatedValue& from, const AnimatedValue& to, float t) {
  AnimatedValue value;
  for (std::size_t i = 0; i < value.size(); ++i) value[i] = from[i] + (to[i] - from[i]) * t;
  return value;
}

}  // namespace

// ---- binding ---------------------------------------------------------------------------------

void Animator::Start() {
  EnsureBound();
}

// Cheap enough to run at the start of each public call: once bound, it costs a flag test and a
// string comparison. Comparing the names is what notices that `controller` was assigned a new
// value.
void Animator::EnsureBound() {
  if (!bound || controller != boundController) Bind();
}

// Builds everything in local variables and moves it into the members only at the end. If loading
// or a lookup throws, the old tables stay consistent with each other, while `bound` stays false so
// that the next call tries again.
void Animator::Bind() {
  bound = false;
  std::shared_ptr<const AnimatorController> next;
  std::vector<Binding> nextBindings;
  std::vector<std::vector<int>> nextTrackBinding;
  std::vector<std::vector<int>> nextBindingTrack;
  if (!controller.empty()) {
    next = LoadAnimatorController(Engine(), controller);
    for (const AnimationClip& clip : next->clips) {
      std::vector<int>& tracks = nextTrackBinding.emplace_back();
      for (const AnimationTrack& track : clip.tracks) {
        // Tracks of different clips that key the same property of the same object share one
        // binding. ApplyLayer relies on this to recognise that both sides of a cross-fade drive
        // the same property.
        auto same = std::find_if(nextBindings.begin(), nextBindings.end(), [&](const Binding& b) {
          return b.path == track.path && b.property == track.property;
        });
        if (same != nextBindings.end()) {
          tracks.push_back(static_cast<int>(same - nextBindings.begin()));
          continue;
        }
        engine::Transform* target =
            track.path.empty() ? &Transform() : Transform().Find(track.path);
        if (!target) {
          throw AssetError(next->file + ": " + TrackPlace(clip, track) +
                           ": no object at that path below " + Quote(GameObject().Path()));
        }
        // The path is kept in the binding because the search above compares it with the paths of
        // later tracks.
        Binding binding{
            track.path, track.property, Ref<engine::GameObject>(&target->GameObject()), {}};
        // Only colour needs a component besides the object itself, so a missing TextMesh is
        // reported at binding rather than passed over in each frame.
        if (track.property == AnimatedProperty::Color) {
          binding.text = Ref<TextMesh>(target->GameObject().GetComponent<TextMesh>());
          if (!binding.text) {
            throw AssetError(next->file + ": " + TrackPlace(clip, track) + " color: object " +
                             Quote(target->GameObject().Path()) + " has no TextMesh");
          }
        }
        tracks.push_back(static_cast<int>(nextBindings.size()));
        nextBindings.push_back(std::move(binding));
      }
    }
    // Builds the inverse of nextTrackBinding. If a clip's only track uses binding 1 out of 2, its
    // row of track to binding is {1} and its row of binding to track is {-1, 0}. This has to wait
    // until the clips have all been read, since each row needs the final number of bindings.
    for (std::size_t c = 0; c < next->clips.size(); ++c) {
      std::vector<int>& byBinding = nextBindingTrack.emplace_back(nextBindings.size(), -1);
      for (std::size_t t = 0; t < nextTrackBinding[c].size(); ++t) {
        byBinding[static_cast<std::size_t>(nextTrackBinding[c][t])] = static_cast<int>(t);
      }
    }
  }

  // Nothing below reads the file or searches for objects, so the new controller replaces the old
  // one as a whole. Parameters and runs are rebuilt with it because their indices have meaning
  // only within one controller.
  loaded = std::move(next);
  bindings = std::move(nextBindings);
  trackBinding = std::move(nextTrackBinding);
  bindingTrack = std::move(nextBindingTrack);
  parameters.clear();
  runs.clear();
  if (loaded) {
    for (const AnimatorParameter& parameter : loaded->parameters) {
      parameters.push_back(parameter.defaultValue);
    }
    for (const AnimatorLayer& layer : loaded->layers) {
      LayerRun& run = runs.emplace_back();
      run.state = layer.defaultState;
      // Sized once for all bindings, so that Begin can store values by binding index without
      // allocating during a frame.
      run.fadeStart.resize(bindings.size());
    }
  }
  // Binding starts playback even if the animator was stopped under its former controller. With an
  // empty name there are no runs, and Update returns early.
  playing = loaded != nullptr;
  boundController = controller;
  bound = true;
}

// ---- the public calls ------------------------------------------------------------------------

void Animator::Fail(const std::string& reason) const {
  std::string file = loaded ? loaded->file + ": " : "";
  throw std::logic_error("Animator on " + Quote(GameObject().Path()) + ": " + file + reason);
}

// Turns a caller's layer number into an index valid for both `runs` and loaded->layers, which Bind
// fills in step. The missing controller is checked first so that the message names the real cause
// instead of a layer count of 0.
std::size_t Animator::LayerIndex(int layer) const {
  if (!loaded) Fail("no controller");
  if (layer < 0 || static_cast<std::size_t>(layer) >= runs.size()) {
    Fail("no layer " + std::to_string(layer) + " (layers: " + std::to_string(runs.size()) + ")");
  }
  return static_cast<std::size_t>(layer);
}

// Checks layer, state and time before changing anything, so a call that throws leaves the layer's
// run as it was.
void Animator::Play(std::string_view state, int layer, float normalizedTime) {
  EnsureBound();
  std::size_t index = LayerIndex(layer);
  const AnimatorLayer& layerData = loaded->layers[index];
  int found = layerData.FindState(state);
  if (found < 0) Fail("layer " + Quote(layerData.name) + " has no state " + Quote(state));
  // Written as a negated comparison so that NaN is refused too: NaN >= 0 is false. Infinity passes
  // that test and needs the second one.
  if (!(normalizedTime >= 0) || !std::isfinite(normalizedTime)) {
    Fail("Play(" + Quote(state) + "): normalized time must be 0 or more");
  }
  const AnimatorState& target = layerData.states[static_cast<std::size_t>(found)];
  LayerRun& run = runs[index];
  run.state = found;
  // State time is kept in seconds, so 0.5 on a clip of length 2 starts at 1.0. Values above 1 are
  // allowed and land in a later loop, or past the end of a clamped clip. A state without a clip
  // has no length to scale by and starts at 0.
  run.time = target.clip < 0
                 ? 0.0
                 : normalizedTime * loaded->clips[static_cast<std::size_t>(target.clip)].length;
  run.next = -1;
  playing = true;
  // Applies every layer, not just the one changed, so that later layers still override this one
  // where they key the same property.
  Apply();
}

void Animator::Stop() {
  EnsureBound();
  playing = false;
}

bool Animator::IsPlaying() {
  EnsureBound();
  return playing;
}

// Only stores the value. Transitions look at parameters in Step, so the effect shows at the next
// Update of a playing animator, and a value set and set back between two updates goes unnoticed.
void Animator::SetBool(std::string_view name, bool value) {
  EnsureBound();
  int found = loaded ? loaded->FindParameter(name) : -1;
  if (found < 0) Fail("no parameter " + Quote(name));
  parameters[static_cast<std::size_t>(found)] = value;
}

bool Animator::GetBool(std::string_view name) {
  EnsureBound();
  int found = loaded ? loaded->FindParameter(name) : -1;
  if (found < 0) Fail("no parameter " + Quote(name));
  return parameters[static_cast<std::size_t>(found)];
}

// Returns a reference into the controller's own data, so no string is copied.
const std::string& Animator::CurrentStateName(int layer) {
  EnsureBound();
  std::size_t index = LayerIndex(layer);
  return loaded->layers[index].states[static_cast<std::size_t>(runs[index].state)].name;
}

const std::string& Animator::CurrentStateTag(int layer) {
  EnsureBound();
  std::size_t index = LayerIndex(layer);
  return loaded->layers[index].states[static_cast<std::size_t>(runs[index].state)].tag;
}

bool Animator::IsInTransition(int layer) {
  EnsureBound();
  return runs[LayerIndex(layer)].next >= 0;
}

float Animator::NormalizedTime(int layer) {
  EnsureBound();
  std::size_t index = LayerIndex(layer);
  const LayerRun& run = runs[index];
  return static_cast<float>(
      Normalized(loaded->layers[index].states[static_cast<std::size_t>(run.state)], run.time));
}

int Animator::LayerCount() {
  EnsureBound();
  return static_cast<int>(runs.size());
}

// ---- frames ----------------------------------------------------------------------------------

void Animator::Update() {
  EnsureBound();
  if (!playing) return;
  double deltaTime = Engine().Time().DeltaTime();
  // All layers advance before the shared Apply, so the cross-fade start values that Begin records
  // are mostly what the previous frame left on the objects.
  for (std::size_t layer = 0; layer < runs.size(); ++layer) Step(layer, deltaTime);
  Apply();
}

// Advances one layer and starts at most one transition. The state being left keeps running during
// a cross-fade, so its clip does not freeze while it blends out.
void Animator::Step(std::size_t layer, double deltaTime) {
  const AnimatorLayer& layerData = loaded->layers[layer];
  LayerRun& run = runs[layer];
  run.time += deltaTime * layerData.states[static_cast<std::size_t>(run.state)].speed;
  if (run.next >= 0) {
    run.nextTime += deltaTime * layerData.states[static_cast<std::size_t>(run.next)].speed;
    // The fade is measured in plain frame time, so the speeds of the two states do not change how
    // long it lasts.
    run.fadeElapsed += deltaTime;
    if (run.fadeElapsed < run.fadeDuration) return;  // a cross-fade runs to its end
    // The destination keeps the time it gathered during the fade, so its clip carries on instead
    // of jumping back to the start. Control then falls through to the transition check, so the new
    // state may be left in this same step.
    run.state = run.next;
    run.time = run.nextTime;
    run.next = -1;
  }
  // The candidates were gathered per state when the controller was read, in file order, so an
  // earlier transition wins when several hold.
  for (int candidate : layerData.candidates[static_cast<std::size_t>(run.state)]) {
    const AnimatorTransition& transition =
        layerData.transitions[static_cast<std::size_t>(candidate)];
    // From any state, a transition does not restart the state it leads to.
    if (transition.from == AnimatorTransition::AnyState && transition.to == run.state) continue;
    if (Holds(layerData, transition, run)) {
      Begin(layer, transition);
      return;
    }
  }
}

// All conditions must match, and a transition without conditions depends on its exit time alone.
// The exit time is compared with the unwrapped time: on a looping clip, an exit time of 0.5 holds
// from the middle of the first pass onwards, not once per pass.
bool Animator::Holds(const AnimatorLayer& layer, const AnimatorTransition& transition,
                     const LayerRun& run) const {
  for (const AnimatorCondition& condition : transition.conditions) {
    if (parameters[static_cast<std::size_t>(condition.parameter)] != condition.value) return false;
  }
  if (!transition.hasExitTime) return true;
  return Normalized(layer.states[static_cast<std::size_t>(run.state)], run.time) >=
         transition.exitTime;
}

// Starts a transition that Step has found to hold. The layer's state changes here only for a
// duration of 0; otherwise it changes in Step when the fade has run out.
void Animator::Begin(std::size_t layer, const AnimatorTransition& transition) {
  LayerRun& run = runs[layer];
  const AnimatorLayer& layerData = loaded->layers[layer];
  if (transition.duration <= 0) {
    // The state being left shows where its time has got to (the end of a clamped clip, for an
    // exit time of 1) before the destination takes over.
    ApplyState(layerData.states[static_cast<std::size_t>(run.state)], run.time);
    run.state = transition.to;
    run.time = 0;
    return;
  }
  // Record where every property either clip keys stands now: a property only one of the two
  // clips keys blends between that clip and this value.
  for (int state : {run.state, transition.to}) {
    // A state without a clip keys nothing, so it adds no start values. A fade into such a state
    // returns the old clip's properties towards the values read here.
    int clip = layerData.states[static_cast<std::size_t>(state)].clip;
    if (clip < 0) continue;
    for (int binding : trackBinding[static_cast<std::size_t>(clip)]) {
      run.fadeStart[static_cast<std::size_t>(binding)] =
          Read(bindings[static_cast<std::size_t>(binding)]);
    }
  }
  run.next = transition.to;
  run.nextTime = 0;
  run.fadeElapsed = 0;
  run.fadeDuration = transition.duration;
}

// Layers are written in index order, so when two of them key the same property the higher index
// wins.
void Animator::Apply() {
  for (std::size_t layer = 0; layer < runs.size(); ++layer) ApplyLayer(layer);
}

void Animator::ApplyLayer(std::size_t layer) {
  const AnimatorLayer& layerData = loaded->layers[layer];
  const LayerRun& run = runs[layer];
  const AnimatorState& current = layerData.states[static_cast<std::size_t>(run.state)];
  if (run.next < 0) {
    ApplyState(current, run.time);
    return;
  }

  // A cross-fade: positions, scales and colours blend linearly from the state being left to the
  // destination; active flags follow the destination from the fade's first frame.
  const AnimatorState& next = layerData.states[static_cast<std::size_t>(run.next)];
  // Begin starts a fade only for a duration above 0, so the division is defined. With 0.05 of 0.2
  // seconds gone the weight is 0.25, and a value going from 0 to 10 shows 2.5.
  float weight = static_cast<float>(std::clamp(run.fadeElapsed / run.fadeDuration, 0.0, 1.0));
  float fromTime = ClipTime(current, run.time);
  float toTime = ClipTime(next, run.nextTime);
  const AnimationClip* fromClip =
      current.clip < 0 ? nullptr : &loaded->clips[static_cast<std::size_t>(current.clip)];
  const AnimationClip* toClip =
      next.clip < 0 ? nullptr : &loaded->clips[static_cast<std::size_t>(next.clip)];
  // First pass: every property the destination keys. Its starting side is the old clip's sample if
  // that clip has a track for the same binding, and otherwise the value recorded by Begin.
  if (toClip) {
    std::size_t clip = static_cast<std::size_t>(next.clip);
    for (std::size_t t = 0; t < toClip->tracks.size(); ++t) {
      std::size_t binding = static_cast<std::size_t>(trackBinding[clip][t]);
      AnimatedValue to = toClip->tracks[t].Sample(toTime);
      if (toClip->tracks[t].property == AnimatedProperty::Active) {
        Write(bindings[binding], to);
        continue;
      }
      int fromTrack = fromClip ? bindingTrack[static_cast<std::size_t>(current.clip)][binding] : -1;
      AnimatedValue from =
          fromTrack < 0 ? run.fadeStart[binding]
                        : fromClip->tracks[static_cast<std::size_t>(fromTrack)].Sample(fromTime);
      Write(bindings[binding], Lerp(from, to, weight));
    }
  }
  // Second pass: properties that only the state being left keys. They blend from that clip back to
  // the recorded value. Those the destination keys as well were written above and must be skipped,
  // or this pass would overwrite the blend.
  if (fromClip) {
    std::size_t clip = static_cast<std::size_t>(current.clip);
    for (std::size_t t = 0; t < fromClip->tracks.size(); ++t) {
      std::size_t binding = static_cast<std::size_t>(trackBinding[clip][t]);
      if (fromClip->tracks[t].property == AnimatedProperty::Active) continue;
      if (toClip && bindingTrack[static_cast<std::size_t>(next.clip)][binding] >= 0) continue;
      Write(bindings[binding],
            Lerp(fromClip->tracks[t].Sample(fromTime), run.fadeStart[binding], weight));
    }
  }
}

void Animator::ApplyState(const AnimatorState& state, double time) {
  if (state.clip < 0) return;  // a resting state leaves everything as it is
  std::size_t clip = static_cast<std::size_t>(state.clip);
  float clipTime = ClipTime(state, time);
  const std::vector<AnimationTrack>& tracks = loaded->clips[clip].tracks;
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    Write(bindings[static_cast<std::size_t>(trackBinding[clip][t])], tracks[t].Sample(clipTime));
  }
}

// Maps the ever-growing state time into the clip. On a clip of length 2, state time 5 gives 1 when
// looping and 2 when clamped. The remainder needs a length above 0, which ReadClip ensures.
float Animator::ClipTime(const AnimatorState& state, double time) const {
  if (state.clip < 0) return 0;
  double length = loaded->clips[static_cast<std::size_t>(state.clip)].length;
  if (state.loop) return static_cast<float>(std::fmod(time, length));
  return static_cast<float>(std::min(time, length));
}

// Deliberately does not wrap or clamp, so Holds can tell a first pass from later ones.
double Animator::Normalized(const AnimatorState& state, double time) const {
  if (state.clip < 0) return 0;
  return time / loaded->clips[static_cast<std::size_t>(state.clip)].length;
}

// The counterpart of Write and uses the same slot order: a value read here and written back leaves
// the property unchanged. Active is stored as 1 or 0 in the first slot.
AnimatedValue Animator::Read(const Binding& binding) const {
  engine::GameObject* object = binding.object.Get();
  if (!object) return {};
  switch (binding.property) {
    case AnimatedProperty::Active:
      return {object->ActiveSelf() ? 1.0f : 0.0f, 0, 0, 0};
    case AnimatedProperty::LocalPosition: {
      Vector3 v = object->Transform().LocalPosition();
      return {v.x, v.y, v.z, 0};
    }
    case AnimatedProperty::LocalScale: {
      Vector3 v = object->Transform().LocalScale();
      return {v.x, v.y, v.z, 0};
    }
    case AnimatedProperty::Color:
      if (TextMesh* text = binding.text.Get()) {
        Color c = text->GetColor();
        return {c.r, c.g, c.b, c.a};
      }
      return {};
  }
  return {};
}

void Animator::Write(const Binding& binding, const AnimatedValue& value) {
  engine::GameObject* object = binding.object.Get();
  if (!object) return;  // destroyed since binding
  switch (binding.property) {
    case AnimatedProperty::Active: {
      bool active = value[0] >= 0.5f;
      // SetActive is called only on a real change, so a clip that holds an object active does not
      // repeat the call each frame.
      if (object->ActiveSelf() != active) object->SetActive(active);
      return;
    }
    case AnimatedProperty::LocalPosition:
      object->Transform().SetLocalPosition({value[0], value[1], value[2]});
      return;
    case AnimatedProperty::LocalScale:
      object->Transform().SetLocalScale({value[0], value[1], value[2]});
      return;
    case AnimatedProperty::Color:
      if (TextMesh* text = binding.text.Get())
        text->SetColor({value[0], value[1], value[2], value[3]});
      return;
  }
}

}  // namespace engine
