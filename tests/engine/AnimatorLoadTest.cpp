// Controller files: what a good one reads as, how bad ones are refused, the checks made when an
// animator binds to its objects, and one read per file per engine.

#include <gtest/gtest.h>

#include <string>

#include "EngineFixtures.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/assets/AssetError.h"

namespace whirlix::enginetest {
namespace {

using engine::AnimatedProperty;
using engine::AnimatorTransition;

// Controllers are read in two ways here: directly through LoadAnimatorController, and through an
// Animator that is given a controller name and binds when a frame runs. AssetErrorOf turns a
// refusal into text, so both ways are compared against the exact message, with an empty text
// meaning success. Every test builds its own Harness on this folder, and with it an engine that
// has read no controller yet.
constexpr const char* Folder = "engine-animation";

// The message of the AssetError that `load` throws, or "" when it throws none.
template <class Load>
std::string AssetErrorOf(Load load) {
  // Only an AssetError is turned into text. Another exception type passes through and fails the
  // test, so the cases also pin down the type thrown.
  try {
    load();
  } catch (const engine::AssetError& error) {
    return error.what();
  }
  return "";
}

TEST(AnimatorLoadTest, AGoodControllerReadsAsWritten) {
  Harness stage(Folder);
  auto door = engine::LoadAnimatorController(stage.engine, "Door");
  EXPECT_EQ(door->file, "controllers/Door.json");

  ASSERT_EQ(door->parameters.size(), 3u);
  EXPECT_EQ(door->parameters[0].name, "Open");
  EXPECT_FALSE(door->parameters[0].defaultValue);
  EXPECT_TRUE(door->parameters[2].defaultValue);

  ASSERT_EQ(door->layers.size(), 1u);
  const engine::AnimatorLayer& layer = door->layers[0];
  EXPECT_EQ(layer.name, "Base");
  // States are referred to by their index in the layer, so the default is compared with what
  // FindState returns for the name.
  EXPECT_EQ(layer.defaultState, layer.FindState("Closed"));
  struct StateCase {
    const char* name;
    const char* tag;
    const char* clip;  // null: none
    bool loop;
  };
  const StateCase states[] = {{"Closed", "Shut", "DoorClosed", false},
                              {"Opening", "Moving", "DoorOpening", false},
                              {"Open", "Rest", nullptr, false},
                              {"Broken", "Fault", "Flicker", true}};
  // Must hold before the loop indexes both lists side by side. A state added to the file needs a
  // row here, in file order.
  ASSERT_EQ(layer.states.size(), std::size(states));
  for (std::size_t i = 0; i < std::size(states); ++i) {
    SCOPED_TRACE(states[i].name);
    const engine::AnimatorState& state = layer.states[i];
    EXPECT_EQ(state.name, states[i].name);
    EXPECT_EQ(state.tag, states[i].tag);
    EXPECT_EQ(state.loop, states[i].loop);
    EXPECT_EQ(state.speed, 1.0f);
    if (states[i].clip) {
      // The clip is an index into the controller's own list, with -1 for none. This stops the test
      // before a negative index is cast to size_t and becomes a huge one.
      ASSERT_GE(state.clip, 0);
      EXPECT_EQ(door->clips[static_cast<std::size_t>(state.clip)].name, states[i].clip);
    } else {
      EXPECT_EQ(state.clip, -1);
    }
  }

  ASSERT_EQ(layer.transitions.size(), 5u);
  const AnimatorTransition& open = layer.transitions[0];
  ASSERT_EQ(open.conditions.size(), 2u);
  // Conditions hold the parameter's index and the value it must have: this one is met while
  // "Locked" is off.
  EXPECT_EQ(open.conditions[1].parameter, door->FindParameter("Locked"));
  EXPECT_FALSE(open.conditions[1].value);
  const AnimatorTransition& done = layer.transitions[1];
  EXPECT_TRUE(done.hasExitTime);
  EXPECT_EQ(done.exitTime, 1.0f);
  EXPECT_EQ(layer.transitions[2].duration, 0.5f);
  EXPECT_EQ(layer.transitions[3].from, AnimatorTransition::AnyState);
  // Each state is left by its own transitions and the any-state one, in file order.
  EXPECT_EQ(layer.candidates[static_cast<std::size_t>(layer.FindState("Closed"))],
            (std::vector<int>{0, 3}));
  // Transition 3 is on this list although "Broken" is its own target. The list alone therefore
  // does not keep a state from being entered again; the animator has to see to that at run time.
  EXPECT_EQ(layer.candidates[static_cast<std::size_t>(layer.FindState("Broken"))],
            (std::vector<int>{3, 4}));

  const engine::AnimationClip& flicker = door->clips[2];
  EXPECT_EQ(flicker.length, 1.0f);
  ASSERT_EQ(flicker.tracks.size(), 2u);
  EXPECT_EQ(flicker.tracks[0].property, AnimatedProperty::Active);
  EXPECT_EQ(flicker.tracks[1].path, "Lamp/Bulb");
  EXPECT_EQ(flicker.tracks[1].property, AnimatedProperty::LocalScale);
  EXPECT_EQ(flicker.tracks[1].times, (std::vector<float>{0, 0.5f, 1}));
  // "#FF0000" and [1, 0, 0] alike read as opaque red.
  EXPECT_EQ(door->clips[0].tracks[2].values[0], (engine::AnimatedValue{1, 0, 0, 1}));
  EXPECT_EQ(door->clips[1].tracks[2].values[0], (engine::AnimatedValue{1, 0, 0, 1}));
  EXPECT_EQ(door->clips[1].tracks[2].values[1], (engine::AnimatedValue{0, 1, 0, 0.5f}));
}

TEST(AnimatorLoadTest, ABadControllerIsRefusedWithTheFileThePlaceAndTheReason) {
  struct Case {
    const char* name;
    // The message starts with this (all of it, when `whole`).
    std::string message;
    bool whole;
  };
  const std::string dir = "controllers/";
  const Case cases[] = {
      {"BadSyntax", dir + "BadSyntax.json:3:", false},
      {"Missing", dir + "Missing.json: no such asset", true},
      {"BadTransitionTarget",
       dir +
           "BadTransitionTarget.json: state \"Results\": transition to \"Nowhere\": no such state",
       true},
      {"BadConditionParameter",
       dir + "BadConditionParameter.json: state \"Idle\": transition to \"Shown\": condition 1: "
             "no such parameter \"Shwo\"",
       true},
      {"BadDuplicateState",
       dir + "BadDuplicateState.json: state \"Idle\": a second state of that name in layer "
             "\"Base\"",
       true},
      {"BadProperty",
       dir + "BadProperty.json: clip \"Show\": track \"Panel\": unknown property \"colour\" "
             "(properties: active, localPosition, localScale, color)",
       true},
      {"BadKeyOrder",
       dir + "BadKeyOrder.json: clip \"Show\": track \"Panel\" localPosition: key 3: keys out of "
             "order (time 0.25 after 0.5)",
       true},
      {"BadKeyTime",
       dir + "BadKeyTime.json: clip \"Show\": track \"Panel\" localPosition: key 2: time 2 is "
             "beyond the clip's length 1",
       true},
      {"BadKeyValue",
       dir + "BadKeyValue.json: clip \"Show\": track \".\" localScale: key 1: \"value\": "
             "expected [x, y, z], got \"big\"",
       true},
      {"BadStateClip", dir + "BadStateClip.json: state \"Shown\": clip \"Shwo\": no such clip",
       true},
      {"BadDefaultState",
       dir + "BadDefaultState.json: layer \"Base\": default state \"Nope\": no such state", true},
      {"BadForcedTransition",
       dir + "BadForcedTransition.json: state \"Idle\": transition to \"Shown\": needs a "
             "condition or an exit time",
       true},
      {"BadAnyStateExitTime",
       dir + "BadAnyStateExitTime.json: any state of layer \"Base\": transition to \"Idle\": a "
             "transition from any state cannot have an exit time",
       true},
      {"BadFromState",
       dir + "BadFromState.json: layer \"Base\": transition 1: from \"Nope\": no such state",
       false},
      {"BadUnknownKey",
       dir + "BadUnknownKey.json: state \"Idle\": unknown key \"sped\" (keys: name, tag, clip, "
             "speed, loop)",
       true},
  };
  // One engine serves all the cases, so a refused file must not disturb the loads after it.
  Harness stage(Folder);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string message =
        AssetErrorOf([&] { engine::LoadAnimatorController(stage.engine, c.name); });
    if (c.whole) {
      EXPECT_EQ(message, c.message);
    } else {
      // A message shorter than expected, or none because the load went through, simply compares
      // unequal: substr from 0 does not throw.
      EXPECT_EQ(message.substr(0, c.message.size()), c.message) << message;
    }
    // A refused file is not kept: asking again reads it again and refuses it again.
    EXPECT_EQ(AssetErrorOf([&] { engine::LoadAnimatorController(stage.engine, c.name); }), message);
  }
}

TEST(AnimatorLoadTest, BindingFindsEveryTrackObjectOrNamesThePath) {
  struct Case {
    const char* controller;
    std::string message;
  };
  const Case cases[] = {
      {"BadTrackPath",
       "controllers/BadTrackPath.json: clip \"Glow\": track \"Ghost/Bulb\": no object at that "
       "path below \"/Lamp\""},
      {"BadColorTarget",
       "controllers/BadColorTarget.json: clip \"Glow\": track \".\" color: object \"/Lamp\" has "
       "no TextMesh"},
      // The file itself is refused as the animator starts.
      {"BadTransitionTarget",
       "controllers/BadTransitionTarget.json: state \"Results\": transition to \"Nowhere\": no "
       "such state"},
      // Every track's object is there: it binds.
      {"Pulse", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.controller);
    Harness stage(Folder);
    // These objects satisfy every track of "Pulse", which needs the Balloon. The lamp has no child
    // "Ghost" and no TextMesh, which is what "BadTrackPath" and "BadColorTarget" run into.
    engine::GameObject& lamp = stage.World().CreateObject("Lamp");
    stage.World().CreateObject("Panel", &lamp.Transform());
    stage.World().CreateObject("Bulb", &lamp.Transform());
    stage.World().CreateObject("Balloon", &lamp.Transform());
    lamp.AddComponent<engine::Animator>().controller = c.controller;
    // Setting the name above reads nothing yet. The file is loaded and bound inside this frame,
    // and the error comes out through RunFrames, so the frame has to run within AssetErrorOf.
    EXPECT_EQ(AssetErrorOf([&] { stage.RunFrames(1); }), c.message);
  }
}

TEST(AnimatorLoadTest, EachFileIsReadOncePerEngineAndSharedByItsAnimators) {
  Harness stage(Folder);
  engine::GameObject& a = stage.World().CreateObject("A");
  engine::GameObject& b = stage.World().CreateObject("B");
  for (engine::GameObject* object : {&a, &b}) {
    stage.World().CreateObject("Balloon", &object->Transform());
    object->AddComponent<engine::Animator>().controller = "Pulse";
  }
  stage.RunFrames(1);
  const engine::AnimatorController* pulse = a.GetComponent<engine::Animator>()->Controller();
  // Without this, two animators that never bound would both return null and pass the comparison
  // below.
  ASSERT_NE(pulse, nullptr);
  EXPECT_EQ(b.GetComponent<engine::Animator>()->Controller(), pulse);
  // A direct load hands out the same object that the animators were given, so the sharing belongs
  // to the engine and not to the components.
  EXPECT_EQ(engine::LoadAnimatorController(stage.engine, "Pulse").get(), pulse);
  EXPECT_NE(engine::LoadAnimatorController(stage.engine, "Door").get(), pulse);

  // Another engine reads the file for itself.
  Harness other(Folder);
  // The first engine and its animators are still alive here, so the new controller cannot have
  // landed at the old one's address by chance.
  EXPECT_NE(engine::LoadAnimatorController(other.engine, "Pulse").get(), pulse);
}

}  // namespace
}  // namespace whirlix::enginetest
