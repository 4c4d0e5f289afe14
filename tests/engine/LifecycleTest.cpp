// The frame loop's order of steps, when components wake and start, and how destroyed objects
// leave the world.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EngineFixtures.h"
#include "engine/core/Time.h"

namespace whirlix::enginetest {
namespace {

using engine::GameObject;
using engine::Ref;
using engine::World;
using Lines = std::vector<std::string>;

// Checks the exact order in which the engine calls components, from scene load through the steps
// of a frame to removal. Recorders in small test scenes write a line to a shared journal at each
// callback, and the tests compare those lines with a full expected list, so an extra, missing or
// swapped call fails. TakeJournal also empties the journal, so a take covers just what happened
// since the one before it. Each test, and each table case, builds its own Harness, which keeps
// leftover objects and carried physics time from reaching the next.
TEST(FrameOrderTest, AFrameRunsEventsStartPhysicsTapsUpdateTasksRemovalThenSceneLoad) {
  Harness h("engine-lifecycle");
  h.engine.LoadSceneNow("Order");
  EXPECT_EQ(TakeJournal(), (Lines{"A.Awake", "B.Awake"}));

  // Frame 0 is 1/60 s long, less than one physics step.
  h.RunFrames(1);
  EXPECT_EQ(TakeJournal(), (Lines{"A.Start", "B.Start", "A.Update", "B.Update"}));

  // Everything that frame 1 handles is asked for before it runs.
  h.engine.Events().Post([&] {
    Note("Event");
    AddRecorder(h.World().CreateObject("D"), "D", [](TestRecorder& r) { r.logFixed = true; });
  });
  h.engine.QueueTap(h.At("/A"));
  // Asked for before the frame, so B gets no Update in it, yet its OnDestroy waits until the
  // updates and the resumed task are over.
  h.World().Destroy(h.At("/B"));
  h.engine.LoadScene("Next");
  EXPECT_TRUE(TakeJournal().empty()) << "nothing runs before the frame";

  h.RunFrames(1);
  // D is created by the event at the head of the frame, early enough to start, step and update
  // with A. The scene change comes last: A and D are destroyed before C wakes, and C's Start is
  // left for the next frame.
  EXPECT_EQ(TakeJournal(), (Lines{"Event", "D.Awake", "D.Start", "A.FixedUpdate", "D.FixedUpdate",
                                  "A.Tap", "A.Update", "D.Update", "A.Resume", "B.OnDestroy",
                                  "A.OnDestroy", "D.OnDestroy", "C.Awake"}));
  EXPECT_EQ(h.engine.SceneName(), "Next");

  h.RunFrames(1);
  // The physics step here depends on time carried across the scene change: 3/60 s less the one
  // step taken leaves 0.03 s, while this frame's 1/60 s alone would be too short.
  EXPECT_EQ(TakeJournal(), (Lines{"C.Start", "C.FixedUpdate", "C.Update"}))
      << "the old scene's task does not outlive it";
}

TEST(FrameOrderTest, PhysicsStepsFollowTheAccumulatedFrameTime) {
  Harness h("engine-lifecycle");
  h.engine.LoadSceneNow("Next");
  int steps = 0;
  float stepDelta = 0;
  // Reads DeltaTime inside the step, where it must give the fixed step and not the length of the
  // frame.
  h.Get<TestRecorder>("/C").onFixedUpdate = [&](TestRecorder& r) {
    ++steps;
    stepDelta = r.Engine().Time().DeltaTime();
  };

  // 1/60 s frames against 0.02 s steps: the first frame has none, then five steps in every six
  // frames (one each frame, except when the carried remainder is too small).
  const int expected[] = {0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1};
  // In units of 1/300 s a frame adds 5 and a step takes 6. The carried time after frames 0 to 5 is
  // 5, 4, 3, 2, 1, 0, so frame 6 has only 5 and makes no step. Frame 5 reaches 6 exactly, so a sum
  // rounded slightly low would move its step to the next frame.
  for (int frame = 0; frame < static_cast<int>(std::size(expected)); ++frame) {
    steps = 0;
    h.RunFrames(1);
    EXPECT_EQ(steps, expected[frame]) << "frame " << frame;
  }
  EXPECT_FLOAT_EQ(stepDelta, engine::Time::FixedDeltaTime);

  // Over a long run the step count keeps up with the clock without drifting.
  steps = 0;
  // The 18 frames above are three whole cycles and leave no remainder, so these 600 frames last 10
  // s and hold exactly 500 steps of 0.02 s.
  h.RunFrames(600);
  EXPECT_EQ(steps, 500);
}

TEST(AwakeTest, SceneObjectsWakeDuringTheLoadOnceTheTreeAndItsReferencesExist) {
  Harness h("engine-lifecycle");
  h.engine.LoadSceneNow("Awake");
  // "First" comes before "Last" in the file, yet its Awake finds Last's child and sees its
  // reference to it set; the inactive object does not wake.
  EXPECT_EQ(TakeJournal(),
            (Lines{"First.Awake find=/Last/Child target=/Last/Child", "Child.Awake"}));
  h.RunFrames(1);
  // First wrote a line only when it woke, so the child alone appears here.
  EXPECT_EQ(TakeJournal(), (Lines{"Child.Start", "Child.Update"}));
}

// What wakes at once when the running game changes the world, and what the next frame does.
TEST(AwakeTest, RuntimeChangesWakeAtOnceAndStartOnTheNextFrame) {
  // The action runs between two frames: atOnce is the journal straight after it, nextFrame what
  // one further frame adds.
  struct Case {
    const char* name;
    std::function<void(Harness&)> act;
    Lines atOnce;
    Lines nextFrame;
  };
  // What counts is whether the object and all its parents are active. Off stays asleep when its
  // own flag is set because Sleeper is still inactive, while Kid wakes as soon as it hangs under
  // the active Host. When several wake together, parents come before children and every Start
  // comes before the first Update.
  const Case cases[] = {
      {"AddComponent on an active object",
       [](Harness& h) { AddRecorder(h.At("/Host"), "New"); },
       {"New.Awake"},
       {"New.Start", "New.Update"}},
      {"AddComponent on an inactive object",
       [](Harness& h) { AddRecorder(h.At("/Sleeper"), "New"); },
       {},
       {}},
      {"activate an object loaded inactive",
       [](Harness& h) { h.At("/Sleeper").SetActive(true); },
       {"Sleeper.Awake", "Kid.Awake"},
       {"Sleeper.Start", "Kid.Start", "Sleeper.Update", "Kid.Update"}},
      {"activate a child of an inactive object",
       [](Harness& h) { h.At("/Sleeper/Off").SetActive(true); },
       {},
       {}},
      {"move a child out of an inactive object",
       [](Harness& h) { h.At("/Sleeper/Kid").Transform().SetParent(&h.At("/Host").Transform()); },
       {"Kid.Awake"},
       {"Kid.Start", "Kid.Update"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h("engine-lifecycle");
    h.engine.LoadSceneNow("Sleepers");
    // Lets the loaded scene settle first; the empty journal shows that later lines come from the
    // action alone.
    h.RunFrames(1);
    EXPECT_TRUE(TakeJournal().empty());
    c.act(h);
    EXPECT_EQ(TakeJournal(), c.atOnce);
    h.RunFrames(1);
    EXPECT_EQ(TakeJournal(), c.nextFrame);
  }
}

TEST(AwakeTest, StartWaitsUntilTheComponentCanRunAndAwakeNeverRepeats) {
  struct Case {
    const char* name;
    // Applied right after the recorder was added and woke, before any frame could start it;
    // release undoes exactly this.
    std::function<void(GameObject&, TestRecorder&)> hold;
    std::function<void(GameObject&, TestRecorder&)> release;
  };
  const Case cases[] = {
      {"disabled component", [](GameObject&, TestRecorder& r) { r.SetEnabled(false); },
       [](GameObject&, TestRecorder& r) { r.SetEnabled(true); }},
      {"inactive object", [](GameObject& o, TestRecorder&) { o.SetActive(false); },
       [](GameObject& o, TestRecorder&) { o.SetActive(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h("engine-lifecycle");
    h.engine.LoadSceneNow("Sleepers");
    GameObject& host = h.At("/Host");
    TestRecorder& recorder = AddRecorder(host, "New");
    c.hold(host, recorder);
    // Several frames, to show that a held Start is put off for as long as the hold lasts and not
    // just by one frame.
    h.RunFrames(3);
    EXPECT_EQ(TakeJournal(), (Lines{"New.Awake"}));
    c.release(host, recorder);
    EXPECT_TRUE(TakeJournal().empty()) << "it woke already";
    h.RunFrames(2);
    // Two frames give two updates but a single Start.
    EXPECT_EQ(TakeJournal(), (Lines{"New.Start", "New.Update", "New.Update"}));
  }
}

TEST(AwakeTest, ACopyMadeDuringUpdateWakesThereAndStartsBeforeItsFirstUpdate) {
  Harness h("engine-lifecycle");
  h.engine.LoadSceneNow("Sleepers");
  bool spawned = false;
  AddRecorder(h.At("/Host"), "Spawner", [&](TestRecorder& r) {
    r.onUpdate = [&](TestRecorder& self) {
      // The callback runs every frame; without this the second frame would make another copy and
      // add its Awake lines.
      if (spawned) return;
      spawned = true;
      // The whole copied tree wakes inside this call, so its Awake lines directly follow
      // Spawner.Update.
      self.World().Instantiate(self.Engine().Resources().LoadTemplate("Thing"));
    };
  });
  h.RunFrames(1);
  EXPECT_EQ(TakeJournal(), (Lines{"Spawner.Awake", "Spawner.Start", "Spawner.Update", "Thing.Awake",
                                  "Part.Awake"}));
  h.RunFrames(1);
  // The copies start ahead of all updates, even that of the Spawner, which is older than they are.
  EXPECT_EQ(TakeJournal(),
            (Lines{"Thing.Start", "Part.Start", "Spawner.Update", "Thing.Update", "Part.Update"}));
}

// ---- end-of-frame removal ----------------------------------------------------------------

// "alive", "dying" (asked to go, still there) or "gone".
std::string StateOf(const Ref<GameObject>& ref) {
  // Must come first, as the next line reads through the reference.
  if (ref.IsGone()) return "gone";
  return ref->DestroyRequested() ? "dying" : "alive";
}
// A component's state is inferred from lookup: one that is still there but no longer returned by
// GetComponent counts as dying. This relies on the object having a single TestRecorder, since
// another one found first would give the same answer.
std::string StateOf(const Ref<TestRecorder>& ref) {
  if (ref.IsGone()) return "gone";
  return ref->GameObject().GetComponent<TestRecorder>() == ref.Get() ? "alive" : "dying";
}

TEST(RemovalTest, DestroyTakesEffectAtTheEndOfTheFrame) {
  struct Case {
    const char* name;
    // Runs in Killer's Update (or, with `bySelf`, in the victim's own Update).
    std::function<void(World&, GameObject& victim)> act;
    // Chooses whose Update runs the action. Killer updates before the victim, so only with this
    // set does Victim.Update still appear in the frame of an object's removal.
    bool bySelf;
    std::string rightAfter;
    Lines frame;
    std::string afterFrame;
    Lines nextFrame;
  };
  // Destroy leaves the object findable by path until the frame ends, but its updates stop at once
  // and its children are dying with it. DestroyImmediate runs OnDestroy inside the call, so those
  // lines come before Bystander.Update. Removing just the component leaves the object and its
  // child alive, and the child keeps updating.
  const Case cases[] = {
      {"Destroy an object",
       [](World& w, GameObject& v) { w.Destroy(v); },
       false,
       "victim=dying child=dying recorder=dying find=/Victim findChild=/Victim/Child",
       {"Killer.Update", "Bystander.Update", "Victim.OnDestroy", "Child.OnDestroy"},
       "victim=gone child=gone recorder=gone find=null findChild=null",
       {"Killer.Update", "Bystander.Update"}},
      {"an object destroys itself",
       [](World& w, GameObject& v) { w.Destroy(v); },
       true,
       "victim=dying child=dying recorder=dying find=/Victim findChild=/Victim/Child",
       {"Killer.Update", "Victim.Update", "Bystander.Update", "Victim.OnDestroy",
        "Child.OnDestroy"},
       "victim=gone child=gone recorder=gone find=null findChild=null",
       {"Killer.Update", "Bystander.Update"}},
      {"OnDestroy removes a child at once",
       [](World& w, GameObject& v) {
         // Runs during the end-of-frame removal and takes away a child that is itself due to go.
         // Child.OnDestroy must still appear exactly once.
         v.RequireComponent<TestRecorder>().onDestroy = [&w](TestRecorder& r) {
           w.DestroyImmediate(r.Transform().GetChild(0).GameObject());
         };
         w.Destroy(v);
       },
       false,
       "victim=dying child=dying recorder=dying find=/Victim findChild=/Victim/Child",
       {"Killer.Update", "Bystander.Update", "Victim.OnDestroy", "Child.OnDestroy"},
       "victim=gone child=gone recorder=gone find=null findChild=null",
       {"Killer.Update", "Bystander.Update"}},
      {"DestroyImmediate an object",
       [](World& w, GameObject& v) { w.DestroyImmediate(v); },
       false,
       "victim=gone child=gone recorder=gone find=null findChild=null",
       {"Killer.Update", "Victim.OnDestroy", "Child.OnDestroy", "Bystander.Update"},
       "victim=gone child=gone recorder=gone find=null findChild=null",
       {"Killer.Update", "Bystander.Update"}},
      {"Destroy a component",
       [](World& w, GameObject& v) { w.Destroy(v.RequireComponent<TestRecorder>()); },
       false,
       "victim=alive child=alive recorder=dying find=/Victim findChild=/Victim/Child",
       {"Killer.Update", "Child.Update", "Bystander.Update", "Victim.OnDestroy"},
       "victim=alive child=alive recorder=gone find=/Victim findChild=/Victim/Child",
       {"Killer.Update", "Child.Update", "Bystander.Update"}},
      {"DestroyImmediate a component",
       [](World& w, GameObject& v) { w.DestroyImmediate(v.RequireComponent<TestRecorder>()); },
       false,
       "victim=alive child=alive recorder=gone find=/Victim findChild=/Victim/Child",
       {"Killer.Update", "Victim.OnDestroy", "Child.Update", "Bystander.Update"},
       "victim=alive child=alive recorder=gone find=/Victim findChild=/Victim/Child",
       {"Killer.Update", "Child.Update", "Bystander.Update"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h("engine-lifecycle");
    h.engine.LoadSceneNow("Removal");
    // Gets every Start out of the way, so the frame under test holds only updates and removals.
    h.RunFrames(1);
    // References that can tell when their target is gone, as they are read again after the
    // removal.
    Ref<GameObject> victim(&h.At("/Victim"));
    Ref<GameObject> child(&h.At("/Victim/Child"));
    Ref<TestRecorder> recorder(&h.Get<TestRecorder>("/Victim"));
    auto look = [&] {
      // Prints the found object's own path, so the child, asked for below without a leading slash,
      // still shows as /Victim/Child.
      auto path = [&](const char* p) {
        GameObject* found = h.World().Find(p);
        return found ? found->Path() : std::string("null");
      };
      return "victim=" + StateOf(victim) + " child=" + StateOf(child) +
             " recorder=" + StateOf(recorder) + " find=" + path("/Victim") +
             " findChild=" + path("Victim/Child");
    };
    std::string rightAfter;
    TestRecorder& actor = c.bySelf ? *recorder : h.Get<TestRecorder>("/Killer");
    bool acted = false;
    actor.onUpdate = [&](TestRecorder&) {
      // The actor may update again in the second frame, when the victim can already be gone and
      // must not be read through its reference.
      if (acted) return;
      acted = true;
      c.act(h.World(), *victim);
      // Has to be taken inside the Update: once RunFrames returns, the removal is done and dying
      // can no longer be told from gone.
      rightAfter = look();
    };
    // Throws away the lines of the load and the first frame.
    TakeJournal();
    h.RunFrames(1);
    EXPECT_EQ(rightAfter, c.rightAfter);
    EXPECT_EQ(TakeJournal(), c.frame);
    EXPECT_EQ(look(), c.afterFrame);
    // One more frame shows that nothing removed is called again and that the survivors carry on.
    h.RunFrames(1);
    EXPECT_EQ(TakeJournal(), c.nextFrame);
  }
}

}  // namespace
}  // namespace whirlix::enginetest
