// The Animator at run time: transitions by parameters, exit times and from any state, cross-fades,
// layers, Play and Stop, and what clips key on the objects. Frames are 1/60 s.
//
// scenes/Door.json: /Door (Animator "Door") with Panel, Lamp (inactive) with Bulb, and Label
// (TextMesh). controllers/Pulse.json runs on objects built here: an object and its Balloon.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "EngineFixtures.h"
#include "engine/animation/Animator.h"
#include "engine/render/TextMesh.h"

namespace whirlix::enginetest {
namespace {

using engine::Color;

// Each test builds a stage, sets parameters or calls Play, runs a counted number of frames and
// compares the objects with values worked out from that count. DoorStage loads a scene for the
// one-layer "Door" controller; PulseStage builds the objects for the two-layer "Pulse". The counts
// rest on one rule: a frame that takes a transition leaves the new state at time 0, while an
// ordinary frame, the very first included, moves it on by one Frame. Play applies its values at
// once, without a frame.
constexpr const char* Folder = "engine-animation";
constexpr float Frame = engine::Time::HeadlessDeltaTime;
// Wide enough for the rounding of summed frame times, yet far too narrow to hide a slip of one
// frame: the door's panel moves 2/60, about 0.033, in each.
constexpr float Near = 1e-4f;

void ExpectColorNear(Color actual, Color expected) {
  EXPECT_NEAR(actual.r, expected.r, Near) << actual;
  EXPECT_NEAR(actual.g, expected.g, Near) << actual;
  EXPECT_NEAR(actual.b, expected.b, Near) << actual;
  EXPECT_NEAR(actual.a, expected.a, Near) << actual;
}

// The message of the logic_error that `call` throws, or "" when it throws none.
template <class Call>
std::string LogicErrorOf(Call call) {
  try {
    call();
  } catch (const std::logic_error& error) {
    return error.what();
  }
  return "";
}

class DoorStage : public Harness {
 public:
  // No frame has run when the constructor returns, so a test can still set parameters that the
  // first frame will act on.
  DoorStage() : Harness(Folder) { engine.LoadSceneNow("Door"); }
  engine::Animator& Door() { return Get<engine::Animator>("/Door"); }
  float PanelY() { return At("/Door/Panel").Transform().LocalPosition().y; }
  Color Label() { return Get<engine::TextMesh>("/Door/Label").GetColor(); }
  bool LampOn() { return At("/Door/Lamp").ActiveSelf(); }
  float BulbScale() { return At("/Door/Lamp/Bulb").Transform().LocalScale().x; }
  // Unlocks and opens the door before the first frame: frame 0 enters "Opening".
  void Unlock() {
    // "Opening" needs both: "Locked" is on by the file's default, so setting "Open" alone would
    // leave the door in "Closed".
    Door().SetBool("Locked", false);
    Door().SetBool("Open", true);
  }
};

// An object and its child for the controller's two layers: layer 0 scales the heart ("Beating"),
// layer 1 moves the balloon up and down ("Rising", "Sinking"). The balloon has to exist before the
// first frame, when the animator binds to it.
class PulseStage : public Harness {
 public:
  PulseStage() : Harness(Folder) {
    engine::GameObject& heart = World().CreateObject("Heart");
    World().CreateObject("Balloon", &heart.Transform());
    heart.AddComponent<engine::Animator>().controller = "Pulse";
  }
  engine::Animator& Pulse() { return Get<engine::Animator>("/Heart"); }
  float Scale() { return At("/Heart").Transform().LocalScale().x; }
  float BalloonY() { return At("/Heart/Balloon").Transform().LocalPosition().y; }
};

TEST(AnimatorTest, ATransitionStartsOnceEveryConditionHolds) {
  struct Case {
    bool open;
    bool locked;
    const char* state;
  };
  const Case cases[] = {{false, true, "Closed"},
                        {true, true, "Closed"},
                        {false, false, "Closed"},
                        {true, false, "Opening"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("open ") + (c.open ? "on" : "off") + ", locked " +
                 (c.locked ? "on" : "off"));
    DoorStage stage;
    EXPECT_FALSE(stage.Door().GetBool("Open"));
    EXPECT_TRUE(stage.Door().GetBool("Locked"));  // the file's default
    stage.Door().SetBool("Open", c.open);
    stage.Door().SetBool("Locked", c.locked);
    EXPECT_EQ(stage.Door().GetBool("Open"), c.open);
    // Three frames are enough to take the transition and far fewer than the 60 that "Opening"
    // lasts, so its name is still there to be seen.
    stage.RunFrames(3);
    EXPECT_EQ(stage.Door().CurrentStateName(), c.state);
  }
}

TEST(AnimatorTest, AnExitTimeLeavesTheStateWhenItsClipGetsThere) {
  DoorStage stage;
  stage.Unlock();
  stage.RunFrames(1);
  EXPECT_EQ(stage.Door().CurrentStateName(), "Opening");
  // The frame that takes the transition adds no time to the new state, yet already applies its
  // values: the lamp is on.
  EXPECT_EQ(stage.Door().NormalizedTime(), 0.0f);
  EXPECT_TRUE(stage.LampOn());

  stage.RunFrames(59);  // 59 frames into the one-second clip
  EXPECT_EQ(stage.Door().CurrentStateName(), "Opening");
  EXPECT_NEAR(stage.Door().NormalizedTime(), 59 * Frame, Near);
  EXPECT_NEAR(stage.PanelY(), 2 * 59 * Frame, Near);

  stage.RunFrames(1);  // the clip's end: the resting state, which keeps the clip's last values
  EXPECT_EQ(stage.Door().CurrentStateName(), "Open");
  EXPECT_EQ(stage.Door().CurrentStateTag(), "Rest");
  // "Open" has no clip, so nothing writes the panel any more and it rests exactly on the last key.
  EXPECT_EQ(stage.PanelY(), 2.0f);
  ExpectColorNear(stage.Label(), {0, 1, 0, 0.5f});
  stage.RunFrames(30);
  EXPECT_EQ(stage.Door().CurrentStateName(), "Open");
  EXPECT_EQ(stage.PanelY(), 2.0f);
}

TEST(AnimatorTest, ACrossFadeBlendsValuesAndSwitchesActiveFlagsAtItsStart) {
  DoorStage stage;
  stage.Unlock();
  // One frame to enter "Opening" and 60 to play it through.
  stage.RunFrames(61);
  ASSERT_EQ(stage.Door().CurrentStateName(), "Open");
  stage.Door().SetBool("Open", false);  // to "Closed" over 0.5 s

  struct Step {
    int frames;
    bool inTransition;
    const char* state;
    float panelY;
    Color label;
  };
  // The fade takes 30 frames and its first has weight 0. At weight 0.5 the panel is halfway from 2
  // to 0, and the label halfway from green at alpha 0.5 to opaque red, which gives {0.5, 0.5, 0,
  // 0.75}. The state being left stays the current one until the weight reaches 1.
  const Step steps[] = {
      {1, true, "Open", 2, {0, 1, 0, 0.5f}},          // the fade's first frame
      {15, true, "Open", 1, {0.5f, 0.5f, 0, 0.75f}},  // half-way
      {15, false, "Closed", 0, {1, 0, 0, 1}},         // done
      {10, false, "Closed", 0, {1, 0, 0, 1}},
  };
  int frame = 0;
  for (const Step& step : steps) {
    stage.RunFrames(step.frames);
    frame += step.frames;
    SCOPED_TRACE("frame " + std::to_string(frame) + " of the fade");
    EXPECT_EQ(stage.Door().IsInTransition(), step.inTransition);
    EXPECT_EQ(stage.Door().CurrentStateName(), step.state);
    EXPECT_NEAR(stage.PanelY(), step.panelY, Near);
    ExpectColorNear(stage.Label(), step.label);
    // A flag cannot be half on, so it takes the target's value with the fade's first frame, while
    // the panel and label still show the old state.
    EXPECT_FALSE(stage.LampOn());
  }
}

TEST(AnimatorTest, ACrossFadeBetweenTwoClipsBlendsBothAsTheyPlay) {
  PulseStage stage;
  // "Sinking" (4 to 3 over 1 s) fades to "Rising" (0 to 4 over 2 s at speed 2) over 0.5 s as
  // soon as "Sink" is off, which it is.
  stage.Pulse().Play("Sinking", 1, 0.5f);
  EXPECT_NEAR(stage.BalloonY(), 3.5f, Near);
  stage.RunFrames(1);  // the fade begins
  int done = 0;
  for (int k : {0, 9, 15, 29}) {
    // k counts from the start of the fade, so only the frames since the last step are run.
    stage.RunFrames(k - done);
    done = k;
    SCOPED_TRACE(std::to_string(k) + " frames into the fade");
    // "Sinking" had already moved on one frame when the fade began, hence k + 1, while "Rising"
    // started at 0. At k = 15 the two stand at 3.2333 and 1, and with weight 0.5 the balloon is at
    // 2.1167.
    float from = 4 - (0.5f + (k + 1) * Frame);
    float to = 4 * k * Frame;
    float weight = k * Frame / 0.5f;
    EXPECT_TRUE(stage.Pulse().IsInTransition(1));
    EXPECT_NEAR(stage.BalloonY(), from + (to - from) * weight, Near);
  }
  stage.RunFrames(1);
  EXPECT_FALSE(stage.Pulse().IsInTransition(1));
  EXPECT_EQ(stage.Pulse().CurrentStateName(1), "Rising");
  EXPECT_NEAR(stage.BalloonY(), 4 * 30 * Frame, Near);
}

TEST(AnimatorTest, AnAnyStateTransitionLeavesEveryStateAndDoesNotRestartItsTarget) {
  struct Case {
    const char* from;
    bool open;  // what keeps the state where it is
  };
  // "Open" would fade to "Closed" if its parameter were off. "Opening" leaves only at its clip's
  // end, which five frames do not reach, and "Closed" stays because "Locked" is still on.
  for (const auto& [from, open] :
       {Case{"Closed", false}, Case{"Opening", false}, Case{"Open", true}}) {
    SCOPED_TRACE(from);
    DoorStage stage;
    stage.Door().SetBool("Open", open);
    stage.Door().Play(from);
    stage.RunFrames(5);
    ASSERT_EQ(stage.Door().CurrentStateName(), from);
    stage.Door().SetBool("Broken", true);
    stage.RunFrames(1);
    EXPECT_EQ(stage.Door().CurrentStateName(), "Broken");
    EXPECT_EQ(stage.Door().CurrentStateTag(), "Fault");
    stage.RunFrames(20);
    EXPECT_EQ(stage.Door().CurrentStateName(), "Broken");
    // The condition has held all this time. Had the transition fired again from "Broken" into
    // itself, the time would have gone back to 0.
    EXPECT_NEAR(stage.Door().NormalizedTime(), 20 * Frame, Near);
    stage.Door().SetBool("Broken", false);
    stage.RunFrames(1);
    EXPECT_EQ(stage.Door().CurrentStateName(), "Closed");
  }
}

TEST(AnimatorTest, LayersRunIndependently) {
  PulseStage stage;
  // The layers are already in their default states before any frame has run.
  EXPECT_EQ(stage.Pulse().LayerCount(), 2);
  EXPECT_EQ(stage.Pulse().CurrentStateName(0), "Beating");
  EXPECT_EQ(stage.Pulse().CurrentStateName(1), "Rising");
  stage.RunFrames(30);

  stage.Pulse().SetBool("Sink", true);
  // This transition has no fade: the balloon goes from about 2 straight to 4, where "Sinking"
  // starts, while layer 0 just counts its 31st frame.
  stage.RunFrames(1);
  EXPECT_EQ(stage.Pulse().CurrentStateName(1), "Sinking");
  EXPECT_EQ(stage.Pulse().CurrentStateTag(1), "Down");
  EXPECT_EQ(stage.Pulse().CurrentStateName(0), "Beating");
  EXPECT_NEAR(stage.Pulse().NormalizedTime(0), 31 * Frame, Near);
  EXPECT_NEAR(stage.BalloonY(), 4, Near);

  // "Sink" is still on, but transitions are only looked at in a frame, so "Rising" stands until
  // one runs: 4 * 0.25 = 1.
  stage.Pulse().Play("Rising", 1, 0.25f);
  EXPECT_EQ(stage.Pulse().CurrentStateName(1), "Rising");
  EXPECT_NEAR(stage.BalloonY(), 1, Near);
  EXPECT_NEAR(stage.Pulse().NormalizedTime(0), 31 * Frame, Near);

  stage.Pulse().Play("Beating", 0, 0.75f);
  EXPECT_NEAR(stage.Scale(), 1.75f, Near);
  EXPECT_EQ(stage.Pulse().CurrentStateName(1), "Rising");
  EXPECT_NEAR(stage.Pulse().NormalizedTime(1), 0.25f, Near);
}

TEST(AnimatorTest, LoopingClipsWrapAndClampedClipsHoldTheirEnd) {
  struct Case {
    int frames;
    float loopScale;  // "Beating": 1 to 2 over 1 s, looping
    float clampedY;   // "Rising": 0 to 4 over a 2 s clip at speed 2, not looping
  };
  // After 75 frames, 1.25 s, the loop has wrapped to 0.25 and shows 1.25, while the balloon has
  // been at its end of 4 since 1 s. No count falls on a whole second, where rounding would decide
  // between the loop's two ends.
  const Case cases[] = {{30, 1.5f, 2}, {54, 1.9f, 3.6f}, {75, 1.25f, 4}, {150, 1.5f, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.frames) + " frames");
    PulseStage stage;
    stage.RunFrames(c.frames);
    EXPECT_NEAR(stage.Scale(), c.loopScale, 1e-3f);
    EXPECT_NEAR(stage.BalloonY(), c.clampedY, 1e-3f);
    // Normalized time counts on past the end either way.
    EXPECT_NEAR(stage.Pulse().NormalizedTime(0), c.frames * Frame, Near);
    // Speed counts in normalized time: the 2 s clip at speed 2 passes in one second, so both
    // layers show the same number.
    EXPECT_NEAR(stage.Pulse().NormalizedTime(1), c.frames * Frame, Near);
  }
}

TEST(AnimatorTest, PlayJumpsToAStateAndAppliesItAtOnce) {
  struct Case {
    const char* state;
    float normalizedTime;
    const char* tag;
    float panelY;
    Color label;
  };
  // A quarter into "Opening" the panel is at 0.5 of 2 and the label a quarter of the way from red
  // to green. At time 2 the clip holds its last key, though NormalizedTime still reports 2.
  const Case cases[] = {
      {"Opening", 0.5f, "Moving", 1, {0.5f, 0.5f, 0, 0.75f}},
      {"Opening", 0.25f, "Moving", 0.5f, {0.75f, 0.25f, 0, 0.875f}},
      {"Opening", 2, "Moving", 2, {0, 1, 0, 0.5f}},
      {"Closed", 0, "Shut", 0, {1, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.state) + " at " + std::to_string(c.normalizedTime));
    DoorStage stage;
    stage.RunFrames(2);
    stage.Door().Play(c.state, 0, c.normalizedTime);
    EXPECT_EQ(stage.Door().CurrentStateName(), c.state);
    EXPECT_EQ(stage.Door().CurrentStateTag(), c.tag);
    EXPECT_NEAR(stage.Door().NormalizedTime(), c.normalizedTime, Near);
    EXPECT_NEAR(stage.PanelY(), c.panelY, Near);
    ExpectColorNear(stage.Label(), c.label);
  }
}

TEST(AnimatorTest, PlayEndsACrossFade) {
  DoorStage stage;
  stage.Door().Play("Open");  // with "Open" off, the fade to "Closed" starts at once
  stage.RunFrames(5);
  ASSERT_TRUE(stage.Door().IsInTransition());
  // The fade is dropped, not carried on: the panel stands exactly where "Opening" has it at 0.25,
  // with nothing of the old blend left.
  stage.Door().Play("Opening", 0, 0.25f);
  EXPECT_FALSE(stage.Door().IsInTransition());
  EXPECT_NEAR(stage.PanelY(), 0.5f, Near);
  stage.RunFrames(6);
  EXPECT_EQ(stage.Door().CurrentStateName(), "Opening");
  EXPECT_NEAR(stage.PanelY(), 2 * (0.25f + 6 * Frame), Near);
}

TEST(AnimatorTest, ACrossFadeRunsToItsEndBeforeTheNextTransition) {
  DoorStage stage;
  stage.Door().Play("Open");  // fading to "Closed" from the first frame
  stage.RunFrames(10);
  stage.Door().SetBool("Broken", true);
  stage.RunFrames(20);  // 29 frames into the 30-frame fade
  EXPECT_TRUE(stage.Door().IsInTransition());
  EXPECT_EQ(stage.Door().CurrentStateName(), "Open");
  stage.RunFrames(1);  // the fade ends in "Closed", which the any-state transition leaves
  // The end of the fade and the next transition fall in the same frame, so "Closed" is never seen
  // from outside.
  EXPECT_EQ(stage.Door().CurrentStateName(), "Broken");
}

TEST(AnimatorTest, EveryStateHasItsOwnTag) {
  const std::pair<const char*, const char*> cases[] = {
      {"Closed", "Shut"}, {"Opening", "Moving"}, {"Open", "Rest"}, {"Broken", "Fault"}};
  DoorStage stage;
  EXPECT_EQ(stage.Door().CurrentStateTag(), "Shut");  // the default state's
  for (const auto& [state, tag] : cases) {
    stage.Door().Play(state);
    EXPECT_EQ(stage.Door().CurrentStateTag(), tag) << state;
  }
}

TEST(AnimatorTest, NamesTheControllerDoesNotHaveAreMistakes) {
  DoorStage stage;
  struct Case {
    const char* what;
    std::function<void(engine::Animator&)> call;
    std::string message;
  };
  // Each message need only contain its text. The first case spells out the whole prefix: the
  // object's path, the controller file and the layer. Layers count from 0, so 1 is already one too
  // many for the door.
  const Case cases[] = {
      {"Play", [](engine::Animator& a) { a.Play("Nope"); },
       "Animator on \"/Door\": controllers/Door.json: layer \"Base\" has no state \"Nope\""},
      {"Play on a layer", [](engine::Animator& a) { a.Play("Closed", 1); }, "no layer 1"},
      {"SetBool", [](engine::Animator& a) { a.SetBool("Opn", true); }, "no parameter \"Opn\""},
      {"GetBool", [](engine::Animator& a) { a.GetBool("Opn"); }, "no parameter \"Opn\""},
      {"CurrentStateName", [](engine::Animator& a) { a.CurrentStateName(-1); }, "no layer -1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string message = LogicErrorOf([&] { c.call(stage.Door()); });
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
  EXPECT_EQ(stage.Door().CurrentStateName(), "Closed");
}

TEST(AnimatorTest, StopFreezesTimeStatesAndValuesUntilPlay) {
  DoorStage stage;
  stage.Unlock();
  // One frame to enter and 20 to play: the clip stops a third of the way in.
  stage.RunFrames(21);
  stage.Door().Stop();
  EXPECT_FALSE(stage.Door().IsPlaying());
  float time = stage.Door().NormalizedTime();
  float panelY = stage.PanelY();

  stage.Door().SetBool("Broken", true);
  stage.RunFrames(30);
  EXPECT_EQ(stage.Door().CurrentStateName(), "Opening");
  // Compared exactly, since a stopped animator must not recompute the time at all.
  EXPECT_EQ(stage.Door().NormalizedTime(), time);
  EXPECT_EQ(stage.PanelY(), panelY);
  // Nothing is applied while stopped: a value set from outside stays.
  stage.At("/Door/Panel").Transform().SetLocalPosition({5, 5, 5});
  stage.RunFrames(2);
  EXPECT_EQ(stage.PanelY(), 5.0f);

  // Play both starts the animator again and writes over the 5 set from outside.
  stage.Door().Play("Opening", 0, 0.5f);
  EXPECT_TRUE(stage.Door().IsPlaying());
  EXPECT_NEAR(stage.PanelY(), 1, Near);
  stage.RunFrames(1);  // the parameter set while stopped takes effect
  EXPECT_EQ(stage.Door().CurrentStateName(), "Broken");
}

TEST(AnimatorTest, ActiveKeysAreStepsAndPathsReachInactiveDescendants) {
  struct Case {
    float normalizedTime;
    bool lampOn;
    float bulbScale;
  };
  // Lamp on from 0, off from 0.25, on from 0.5, off from 0.75; bulb 1 to 2 to 1.
  const Case cases[] = {{0.1f, true, 1.2f},  {0.2f, true, 1.4f},   {0.25f, false, 1.5f},
                        {0.3f, false, 1.6f}, {0.45f, false, 1.9f}, {0.6f, true, 1.8f},
                        {0.8f, false, 1.4f}, {1.1f, true, 1.2f},   {2.55f, true, 1.9f}};
  DoorStage stage;
  EXPECT_FALSE(stage.LampOn());  // as the scene has it
  // One stage serves all the times, so each Play must set the flag whatever the last one left. A
  // key counts from its own time on (0.25 is already off), and 2.55 wraps to 0.55, where the lamp
  // is on and the bulb at 1.9. The bulb is scaled even while its lamp is inactive.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.normalizedTime);
    stage.Door().Play("Broken", 0, c.normalizedTime);
    EXPECT_EQ(stage.LampOn(), c.lampOn);
    EXPECT_NEAR(stage.BulbScale(), c.bulbScale, Near);
  }
}

TEST(AnimatorTest, FramesAreDeterministic) {
  struct Sample {
    std::string state;
    float time;
    float panelY;
    Color label;
    bool lamp;
    float bulb;
    // Compares the floats exactly: the two runs have to match to the last bit, not within a
    // tolerance.
    bool operator==(const Sample&) const = default;
  };
  auto run = [] {
    DoorStage stage;
    std::vector<Sample> trace;
    for (int frame = 0; frame < 200; ++frame) {
      if (frame == 0) stage.Unlock();
      if (frame == 40) stage.Door().SetBool("Broken", true);
      if (frame == 90) stage.Door().SetBool("Broken", false);
      if (frame == 120) stage.Door().SetBool("Open", false);
      stage.RunFrames(1);
      trace.push_back({stage.Door().CurrentStateName(), stage.Door().NormalizedTime(),
                       stage.PanelY(), stage.Label(), stage.LampOn(), stage.BulbScale()});
    }
    return trace;
  };
  std::vector<Sample> first = run();
  std::vector<Sample> second = run();
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_TRUE(first[i] == second[i]) << "frame " << i;
  }
  // Broken from frame 40 to 89, then Closed; Opening again from frame 91 and Open after it.
  EXPECT_EQ(first[60].state, "Broken");
  EXPECT_EQ(first[90].state, "Closed");
  EXPECT_EQ(first[100].state, "Opening");
  // Turning "Open" off at frame 120 does not cut "Opening" short. It plays its 60 frames, reaches
  // "Open" about frame 151, and the half-second fade to "Closed" is over long before the last
  // frame.
  EXPECT_EQ(first[199].state, "Closed");
}

TEST(AnimatorTest, AnEmptyControllerDoesNothingAndANewOneBindsAfresh) {
  Harness stage(Folder);
  // Objects for both Pulse and Door.
  engine::GameObject& heart = stage.World().CreateObject("Heart");
  // One object has to satisfy the tracks of both controllers, or the later switch would throw
  // while binding. That is also why the label gets a TextMesh and the bulb sits below the lamp.
  for (const char* child : {"Balloon", "Panel", "Lamp", "Label"}) {
    stage.World().CreateObject(child, &heart.Transform());
  }
  stage.World().CreateObject("Bulb", &stage.At("/Heart/Lamp").Transform());
  stage.At("/Heart/Label").AddComponent<engine::TextMesh>();
  auto& animator = heart.AddComponent<engine::Animator>();
  stage.RunFrames(2);
  EXPECT_EQ(animator.Controller(), nullptr);
  EXPECT_EQ(animator.LayerCount(), 0);
  EXPECT_FALSE(animator.IsPlaying());
  EXPECT_NE(LogicErrorOf([&] { animator.Play("Rising"); }).find("no controller"),
            std::string::npos);

  animator.controller = "Pulse";
  stage.RunFrames(30);
  EXPECT_EQ(animator.LayerCount(), 2);
  EXPECT_TRUE(animator.IsPlaying());
  // The frame that binds the controller also plays it, so all 30 count.
  EXPECT_NEAR(animator.NormalizedTime(1), 30 * Frame, Near);
  animator.SetBool("Sink", true);
  stage.RunFrames(1);
  EXPECT_EQ(animator.CurrentStateName(1), "Sinking");

  animator.controller = "Door";
  stage.RunFrames(1);
  EXPECT_EQ(animator.LayerCount(), 1);
  EXPECT_EQ(animator.CurrentStateName(), "Closed");
  EXPECT_TRUE(animator.GetBool("Locked"));

  // Back to the first: its default states and parameter values again.
  animator.controller = "Pulse";
  stage.RunFrames(1);
  EXPECT_EQ(animator.CurrentStateName(1), "Rising");
  // "Sink" was on when this controller was left. The value belongs to the binding, so the file's
  // default is back.
  EXPECT_FALSE(animator.GetBool("Sink"));
  EXPECT_NEAR(animator.NormalizedTime(0), Frame, Near);
}

}  // namespace
}  // namespace whirlix::enginetest
