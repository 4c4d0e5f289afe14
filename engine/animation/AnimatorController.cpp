/*
 * Reads an animator controller from JSON into plain data that the animator can run by index,
 * checking it fully on the way. ParseAnimatorController reads parameters, then clips, then layers,
 * because states name clips and transitions name parameters and states. Each JSON object is
 * wrapped in a Node, which checks types and words its errors with the place in the file.
 * LoadAnimatorController keeps each parsed result in a cache module of the engine, so animators
 * with the same controller name share one read-only copy. The lookups and Sample at the end work
 * on the finished data and are used while playing.
 */
#include "engine/animation/AnimatorController.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetError.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/EngineModule.h"
#include "engine/math/Color.h"

namespace engine {
namespace {

using nlohmann::json;

// Written as a transition's `from` to mean any state. ReadState refuses it as a state name, so the
// two meanings cannot clash.
constexpr std::string_view AnyStateName = "*";

std::string Quote(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// Uses stream formatting because it drops trailing zeros: 0.5 prints as 0.5, where std::to_string
// would give 0.500000.
std::string Number(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// A short form of a JSON value for messages: `"fast"`, `12`, `an array`.
std::string Describe(const json& value) {
  if (value.is_array()) return "an array";
  if (value.is_object()) return "an object";
  std::string text = value.dump();
  // Cuts long values to 37 characters plus the dots, so the result never exceeds 40.
  return text.size() > 40 ? text.substr(0, 37) + "..." : text;
}

// Reads one JSON object of the file, with the place it is at for messages
// ("state \"Results\": transition to \"Shown\"").
class Node {
 public:
  // Keeps references to the file name and the JSON value, not copies, so both must outlive the
  // Node. Refusing anything but an object here lets the methods below look up members without
  // checking again.
  Node(const std::string& file, std::string place, const json& value)
      : file(file), place(std::move(place)), value(value) {
    if (!value.is_object()) Fail("expected an object, got " + Describe(value));
  }

  [[noreturn]] void Fail(std::string_view reason) const {
    std::string message = file + ": ";
    // The root of the document has an empty place, so its errors name only the file.
    if (!place.empty()) message += place + ": ";
    throw AssetError(message + std::string(reason));
  }
  [[noreturn]] void FailKey(std::string_view key, std::string_view reason) const {
    Fail(Quote(key) + ": " + std::string(reason));
  }

  // Refuses members other than `keys`.
  void AllowOnly(std::initializer_list<std::string_view> keys) const {
    // Turns a misspelt optional key into an error that lists the accepted ones; otherwise its
    // default would be used silently.
    for (const auto& [key, member] : value.items()) {
      if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
      std::string list;
      for (std::string_view allowed : keys)
        list += (list.empty() ? "" : ", ") + std::string(allowed);
      Fail("unknown key " + Quote(key) + " (keys: " + list + ")");
    }
  }

  bool Has(std::string_view key) const { return value.contains(key); }
  // Null means the key is absent. A key present with a JSON null is still found, and then fails
  // the type check of whichever reader asked for it.
  const json* Find(std::string_view key) const {
    auto found = value.find(key);
    return found == value.end() ? nullptr : &*found;
  }
  const json& Require(std::string_view key) const {
    const json* member = Find(key);
    if (!member) Fail("missing " + Quote(key));
    return *member;
  }

  // Without a fallback the key is required. The fallback covers only an absent key: a value of the
  // wrong type is an error either way.
  std::string String(std::string_view key, std::optional<std::string> fallback = {}) const {
    const json* member = Find(key);
    if (!member) {
      if (fallback) return *fallback;
      Fail("missing " + Quote(key));
    }
    if (!member->is_string()) FailKey(key, "expected a string, got " + Describe(*member));
    return member->get<std::string>();
  }
  bool Bool(std::string_view key, bool fallback) const {
    const json* member = Find(key);
    if (!member) return fallback;
    if (!member->is_boolean()) FailKey(key, "expected true or false, got " + Describe(*member));
    return member->get<bool>();
  }
  float Float(std::string_view key, std::optional<float> fallback = {}) const {
    const json* member = Find(key);
    if (!member) {
      if (fallback) return *fallback;
      Fail("missing " + Quote(key));
    }
    if (!member->is_number()) FailKey(key, "expected a number, got " + Describe(*member));
    // Whole numbers are accepted as well. The test after the conversion catches values that are
    // valid JSON but too large for a float, such as 1e39.
    float number = member->get<float>();
    if (!std::isfinite(number)) FailKey(key, "expected a finite number, got " + Describe(*member));
    return number;
  }
  // The array member `key` (an empty one when absent and optional).
  const json& Array(std::string_view key, bool required) const {
    // Static because the function returns a reference, which must stay valid after the call when
    // the key is absent.
    static const json empty = json::array();
    const json* member = Find(key);
    if (!member) {
      if (required) Fail("missing " + Quote(key));
      return empty;
    }
    if (!member->is_array()) FailKey(key, "expected an array, got " + Describe(*member));
    return *member;
  }

  // The place named in messages from now on (once the node's name is known).
  void SetPlace(std::string value) { place = std::move(value); }

 private:
  const std::string& file;
  std::string place;
  const json& value;
};

// The properties a file may name, in the order the error message lists them. A new property has to
// be added here as well as to PropertyName, ReadValue and the animator's Read and Write.
constexpr AnimatedProperty AllProperties[] = {
    AnimatedProperty::Active, AnimatedProperty::LocalPosition, AnimatedProperty::LocalScale,
    AnimatedProperty::Color};

// Searches through PropertyName rather than a second table, so reading and printing use the same
// spelling.
std::optional<AnimatedProperty> PropertyNamed(std::string_view name) {
  for (AnimatedProperty property : AllProperties) {
    if (PropertyName(property) == name) return property;
  }
  return std::nullopt;
}

// Packs a key's value into the four slots the animator works with, in the order its Write expects:
// x, y, z for vectors and r, g, b, a for colours. Unused slots are 0.
AnimatedValue ReadValue(const Node& key, AnimatedProperty property) {
  const json& value = key.Require("value");
  switch (property) {
    case AnimatedProperty::Active:
      if (!value.is_boolean())
        key.FailKey("value", "expected true or false, got " + Describe(value));
      return {value.get<bool>() ? 1.0f : 0.0f, 0, 0, 0};
    case AnimatedProperty::LocalPosition:
    case AnimatedProperty::LocalScale: {
      // The size is tested before the elements are read, so the indexing below stays in range.
      bool ok =
          value.is_array() && value.size() == 3 &&
          std::all_of(value.begin(), value.end(), [](const json& e) { return e.is_number(); });
      if (!ok) key.FailKey("value", "expected [x, y, z], got " + Describe(value));
      return {value[0].get<float>(), value[1].get<float>(), value[2].get<float>(), 0};
    }
    case AnimatedProperty::Color: {
      std::optional<Color> color;
      if (value.is_string()) {
        color = Color::FromHex(value.get<std::string>());
      } else if (value.is_array() && (value.size() == 3 || value.size() == 4) &&
                 std::all_of(value.begin(), value.end(),
                             [](const json& e) { return e.is_number(); })) {
        // A missing alpha means opaque: [1, 0.5, 0] becomes {1, 0.5, 0, 1}.
        color = Color{value[0].get<float>(), value[1].get<float>(), value[2].get<float>(),
                      value.size() == 4 ? value[3].get<float>() : 1.0f};
      }
      // One message covers both a string that gave no colour and a value of any other shape.
      if (!color) {
        key.FailKey("value",
                    "expected a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b(, a)], got " +
                        Describe(value));
      }
      return {color->r, color->g, color->b, color->a};
    }
  }
  return {};
}

// Refines the place in its messages as it learns more, from the track's number to its path and
// then to path and property, so a bad key reads like: clip "Open": track "Panel" color: key 2.
AnimationTrack ReadTrack(const std::string& file, const std::string& clipPlace, float length,
                         const json& value, std::size_t index) {
  Node node(file, clipPlace + ": track " + std::to_string(index + 1), value);
  node.AllowOnly({"path", "property", "keys"});
  AnimationTrack track;
  track.path = node.String("path", "");
  // "." and an absent path both mean the animator's own object. Storing them alike lets the
  // duplicate check in ReadClip and the animator's binding compare paths directly.
  if (track.path == ".") track.path.clear();
  std::string place = clipPlace + ": track " + Quote(track.path.empty() ? "." : track.path);
  node.SetPlace(place);
  std::string propertyName = node.String("property");
  auto property = PropertyNamed(propertyName);
  if (!property) {
    std::string list;
    for (AnimatedProperty known : AllProperties) {
      list += (list.empty() ? "" : ", ") + std::string(PropertyName(known));
    }
    node.Fail("unknown property " + Quote(propertyName) + " (properties: " + list + ")");
  }
  track.property = *property;
  place += " " + propertyName;
  node.SetPlace(place);
  const json& keys = node.Array("keys", true);
  // Sample reads the first and last key without checking, so a track must have at least one.
  if (keys.empty()) node.Fail("no keys");
  for (std::size_t k = 0; k < keys.size(); ++k) {
    Node key(file, place + ": key " + std::to_string(k + 1), keys[k]);
    key.AllowOnly({"time", "value"});
    float time = key.Float("time");
    if (time < 0) key.Fail("time " + Number(time) + " is before the clip's start");
    if (time > length) {
      key.Fail("time " + Number(time) + " is beyond the clip's length " + Number(length));
    }
    // Times must strictly increase. Sample finds its keys by binary search and divides by the gap
    // between neighbours, which two equal times would make 0.
    if (!track.times.empty() && time <= track.times.back()) {
      key.Fail("keys out of order (time " + Number(time) + " after " + Number(track.times.back()) +
               ")");
    }
    track.times.push_back(time);
    track.values.push_back(ReadValue(key, track.property));
  }
  return track;
}

// The name is read before the other members are checked, so that an unknown key is reported under
// the clip's name rather than its number.
AnimationClip ReadClip(const std::string& file, const json& value, std::size_t index) {
  Node node(file, "clip " + std::to_string(index + 1), value);
  AnimationClip clip;
  clip.name = node.String("name");
  std::string place = "clip " + Quote(clip.name);
  node.SetPlace(place);
  node.AllowOnly({"name", "length", "tracks"});
  clip.length = node.Float("length");
  // The animator divides by the length and takes remainders by it, so 0 cannot be allowed.
  if (clip.length <= 0) node.FailKey("length", "must be above 0, got " + Number(clip.length));
  const json& tracks = node.Array("tracks", false);
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    AnimationTrack track = ReadTrack(file, place, clip.length, tracks[t], t);
    // The animator's table from binding to track has room for one track per clip, so a second
    // track for the same path and property would be lost there. Different properties of one object
    // are fine.
    for (const AnimationTrack& earlier : clip.tracks) {
      if (earlier.path == track.path && earlier.property == track.property) {
        node.Fail("track " + Quote(track.path.empty() ? "." : track.path) + " " +
                  std::string(PropertyName(track.property)) + ": keyed twice");
      }
    }
    clip.tracks.push_back(std::move(track));
  }
  return clip;
}

// Gives the clip's index, or -1. States store this index instead of the name, so the order of the
// clips must not change once states have been read.
int FindClip(const AnimatorController& controller, std::string_view name) {
  for (std::size_t i = 0; i < controller.clips.size(); ++i) {
    if (controller.clips[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// Reads one state of a layer that is still being filled: `layer` holds only the states before this
// one, which is what makes the duplicate check work.
AnimatorState ReadState(const std::string& file, const AnimatorController& controller,
                        const AnimatorLayer& layer, const json& value, std::size_t index) {
  Node node(file, "layer " + Quote(layer.name) + ": state " + std::to_string(index + 1), value);
  AnimatorState state;
  state.name = node.String("name");
  node.SetPlace("state " + Quote(state.name));
  node.AllowOnly({"name", "tag", "clip", "speed", "loop"});
  // An empty name could not be told apart in messages, and "*" would be read as any state in a
  // transition.
  if (state.name.empty() || state.name == AnyStateName) {
    node.Fail("a state cannot be called " + Quote(state.name));
  }
  if (layer.FindState(state.name) >= 0) {
    node.Fail("a second state of that name in layer " + Quote(layer.name));
  }
  state.tag = node.String("tag", "");
  if (node.Has("clip")) {
    std::string clip = node.String("clip");
    state.clip = FindClip(controller, clip);
    if (state.clip < 0) node.Fail("clip " + Quote(clip) + ": no such clip");
  }
  state.speed = node.Float("speed", 1.0f);
  // A speed of 0 is allowed and holds the clip where it is. A negative one would carry the state
  // time below 0, which the clip times are not made for.
  if (state.speed < 0) node.FailKey("speed", "must not be negative, got " + Number(state.speed));
  state.loop = node.Bool("loop", false);
  return state;
}

// Needs the layer's complete list of states, since a transition may lead to a state that stands
// later in the file. Names are resolved to indices here, so playing does no name lookups for
// transitions.
AnimatorTransition ReadTransition(const std::string& file, const AnimatorController& controller,
                                  const AnimatorLayer& layer, const json& value,
                                  std::size_t index) {
  Node node(file, "layer " + Quote(layer.name) + ": transition " + std::to_string(index + 1),
            value);
  node.AllowOnly({"from", "to", "conditions", "hasExitTime", "exitTime", "duration"});
  AnimatorTransition transition;
  std::string from = node.String("from");
  std::string place;
  if (from == AnyStateName) {
    transition.from = AnimatorTransition::AnyState;
    place = "any state of layer " + Quote(layer.name);
  } else {
    transition.from = layer.FindState(from);
    if (transition.from < 0) {
      node.Fail("from " + Quote(from) + ": no such state (\"*\" is any state)");
    }
    place = "state " + Quote(from);
  }
  std::string to = node.String("to");
  place += ": transition to " + Quote(to);
  node.SetPlace(place);
  transition.to = layer.FindState(to);
  if (transition.to < 0) node.Fail("no such state");

  const json& conditions = node.Array("conditions", false);
  for (std::size_t c = 0; c < conditions.size(); ++c) {
    Node condition(file, place + ": condition " + std::to_string(c + 1), conditions[c]);
    condition.AllowOnly({"parameter", "value"});
    std::string parameter = condition.String("parameter");
    int found = controller.FindParameter(parameter);
    if (found < 0) condition.Fail("no such parameter " + Quote(parameter));
    // Bool would quietly use its fallback for an absent key, so the required value is checked for
    // separately.
    if (!condition.Has("value")) condition.Fail("missing \"value\"");
    transition.conditions.push_back({found, condition.Bool("value", true)});
  }

  transition.hasExitTime = node.Bool("hasExitTime", false);
  // An exit time without its switch would have no effect, so it is reported instead of being
  // ignored.
  if (node.Has("exitTime") && !transition.hasExitTime) {
    node.Fail("\"exitTime\" is set but \"hasExitTime\" is not");
  }
  // Measured in clip lengths, not seconds: the default of 1 is the end of the first pass, and 2.5
  // on a looping clip is the middle of the third.
  transition.exitTime = node.Float("exitTime", 1.0f);
  if (transition.exitTime < 0) {
    node.FailKey("exitTime", "must not be negative, got " + Number(transition.exitTime));
  }
  if (transition.hasExitTime) {
    if (transition.from == AnimatorTransition::AnyState) {
      node.Fail("a transition from any state cannot have an exit time");
    }
    // Without a clip the normalized time stays 0, so an exit time above 0 would never be reached.
    if (layer.states[static_cast<std::size_t>(transition.from)].clip < 0) {
      node.Fail("an exit time needs a clip on " + Quote(from));
    }
  }
  if (!transition.hasExitTime && transition.conditions.empty()) {
    // It would leave the state at once, every time: the state could never be rested in.
    node.Fail("needs a condition or an exit time");
  }
  // In seconds of frame time. The default of 0 switches at once without a blend.
  transition.duration = node.Float("duration", 0.0f);
  if (transition.duration < 0) {
    node.FailKey("duration", "must not be negative, got " + Number(transition.duration));
  }
  return transition;
}

// Reads states first, then the default state and the transitions, because both are looked up by
// name among the states.
AnimatorLayer ReadLayer(const std::string& file, const AnimatorController& controller,
                        const json& value, std::size_t index) {
  Node node(file, "layer " + std::to_string(index + 1), value);
  AnimatorLayer layer;
  layer.name = node.String("name");
  node.SetPlace("layer " + Quote(layer.name));
  node.AllowOnly({"name", "defaultState", "states", "transitions"});
  for (const AnimatorLayer& earlier : controller.layers) {
    if (earlier.name == layer.name) node.Fail("a second layer of that name");
  }
  const json& states = node.Array("states", true);
  if (states.empty()) node.Fail("no states");
  for (std::size_t s = 0; s < states.size(); ++s) {
    layer.states.push_back(ReadState(file, controller, layer, states[s], s));
  }
  std::string defaultState = node.String("defaultState");
  layer.defaultState = layer.FindState(defaultState);
  if (layer.defaultState < 0) node.Fail("default state " + Quote(defaultState) + ": no such state");

  const json& transitions = node.Array("transitions", false);
  for (std::size_t t = 0; t < transitions.size(); ++t) {
    layer.transitions.push_back(ReadTransition(file, controller, layer, transitions[t], t));
  }
  // Lists for each state the transitions that may leave it, so a step does not scan them all. With
  // states A and B, transition 0 from A to B and transition 1 from any state to A, A gets {0, 1}
  // and B gets {1}. The outer loop runs over transitions, which keeps each list in file order, and
  // that order decides which one wins.
  layer.candidates.resize(layer.states.size());
  for (std::size_t t = 0; t < layer.transitions.size(); ++t) {
    int from = layer.transitions[t].from;
    for (std::size_t s = 0; s < layer.states.size(); ++s) {
      if (from == AnimatorTransition::AnyState || from == static_cast<int>(s)) {
        layer.candidates[s].push_back(static_cast<int>(t));
      }
    }
  }
  return layer;
}

// Keeps the controllers an engine has read.
class ControllerCache final : public EngineModule {
 public:
  // The transparent std::less<> lets the map be searched with a string_view without building a
  // string. The controllers are const because several animators may hold the same one.
  std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> loaded;
};

}  // namespace

// These strings are the spelling used in controller files, so changing one makes existing files
// fail to load.
std::string_view PropertyName(AnimatedProperty property) {
  switch (property) {
    case AnimatedProperty::Active:
      return "active";
    case AnimatedProperty::LocalPosition:
      return "localPosition";
    case AnimatedProperty::LocalScale:
      return "localScale";
    case AnimatedProperty::Color:
      return "color";
  }
  // Reached only for a value outside the enum.
  return "?";
}

// Gives the track's value at a time within the clip, holding the first value before the first key
// and the last value after the last. With keys at 0, 1 and 3 and values 0, 10 and 30, time 2 lies
// half-way between the last two and gives 20.
AnimatedValue AnimationTrack::Sample(float time) const {
  if (time <= times.front()) return values.front();
  if (time >= times.back()) return values.back();
  // Finds the first key strictly later than `time`. The two returns above leave only times between
  // the first and last key, so there is a key on each side. A time exactly on a key makes that key
  // `before` with a blend of 0, which gives its own value.
  auto next = std::upper_bound(times.begin(), times.end(), time);
  std::size_t after = static_cast<std::size_t>(next - times.begin());
  std::size_t before = after - 1;
  // An active flag has nothing in between, so it holds the earlier key's value until the next key
  // is reached.
  if (property == AnimatedProperty::Active) return values[before];
  float t = (time - times[before]) / (times[after] - times[before]);
  AnimatedValue blended;
  for (std::size_t i = 0; i < blended.size(); ++i) {
    blended[i] = values[before][i] + (values[after][i] - values[before][i]) * t;
  }
  return blended;
}

// Returns the state's index, or -1 for an unknown name. The match is exact, including case. It is
// also used while the layer is being read, when it sees only the states added so far.
int AnimatorLayer::FindState(std::string_view state) const {
  for (std::size_t i = 0; i < states.size(); ++i) {
    if (states[i].name == state) return static_cast<int>(i);
  }
  return -1;
}

// The index is also the position of the value in each animator's own parameter list, so conditions
// can refer to it directly.
int AnimatorController::FindParameter(std::string_view parameter) const {
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (parameters[i].name == parameter) return static_cast<int>(i);
  }
  return -1;
}

// Parses and checks a whole controller without touching the engine or the cache. `file` is used
// for messages and kept in the result, so that binding errors can name it too.
AnimatorController ParseAnimatorController(std::string_view text, std::string_view file) {
  // The nodes below refer into this document, so it has to stay alive until the function returns.
  // What goes into the controller is copied out of it.
  json document = ParseAssetJson(text, file);
  AnimatorController controller;
  controller.file = std::string(file);
  Node root(controller.file, "", document);
  root.AllowOnly({"parameters", "layers", "clips"});

  const json& parameters = root.Array("parameters", false);
  for (std::size_t p = 0; p < parameters.size(); ++p) {
    Node node(controller.file, "parameter " + std::to_string(p + 1), parameters[p]);
    AnimatorParameter parameter;
    parameter.name = node.String("name");
    node.SetPlace("parameter " + Quote(parameter.name));
    node.AllowOnly({"name", "default"});
    if (controller.FindParameter(parameter.name) >= 0) node.Fail("a second parameter of that name");
    parameter.defaultValue = node.Bool("default", false);
    controller.parameters.push_back(std::move(parameter));
  }

  const json& clips = root.Array("clips", false);
  for (std::size_t c = 0; c < clips.size(); ++c) {
    AnimationClip clip = ReadClip(controller.file, clips[c], c);
    // Checked here and not in ReadClip, because only this loop sees the clips read before. States
    // find clips by name, so a second one could never be reached.
    if (FindClip(controller, clip.name) >= 0) {
      root.Fail("clip " + Quote(clip.name) + ": a second clip of that name");
    }
    controller.clips.push_back(std::move(clip));
  }

  const json& layers = root.Array("layers", true);
  // Layers are the one required part: parameters and clips may be left out, but without a layer
  // there would be nothing to run.
  if (layers.empty()) root.Fail("no layers");
  for (std::size_t l = 0; l < layers.size(); ++l) {
    controller.layers.push_back(ReadLayer(controller.file, controller, layers[l], l));
  }
  return controller;
}

// Returns the shared controller for a name, reading it at the first request. Later requests for
// the same name get the same object without reading the file again, so a file changed in the
// meantime is not noticed by this engine.
std::shared_ptr<const AnimatorController> LoadAnimatorController(Engine& engine,
                                                                 std::string_view name) {
  // The cache belongs to the engine rather than being global, so separate engines in one process
  // do not share controllers. It is created when first needed.
  auto* cache = engine.GetModule<ControllerCache>();
  if (!cache) {
    cache = static_cast<ControllerCache*>(&engine.AddModule(std::make_unique<ControllerCache>()));
  }
  if (auto found = cache->loaded.find(name); found != cache->loaded.end()) return found->second;
  std::string file = "controllers/" + std::string(name) + ".json";
  auto controller = std::make_shared<const AnimatorController>(
      ParseAnimatorController(engine.Resources().ReadText(file), file));
  // Stored only after parsing has succeeded. A file that throws leaves no entry behind, and the
  // next request reads it again.
  cache->loaded.emplace(std::string(name), controller);
  return controller;
}

}  // namespace engine
