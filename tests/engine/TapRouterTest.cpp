/*
 * Plays scripted presses and releases into a small world and counts which object receives the tap.
 * TapScene builds the world and its cameras, and its Play swaps in a headless platform that feeds
 * a script to the engine while frames run. Each TapCounter tallies the taps its object gets, and
 * the tests compare these tallies for colliders that overlap on screen and for inactive objects.
 */
#include "engine/input/TapRouter.h"

#include <gtest/gtest.h>

#include "engine/physics/Collider.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/platform/headless/Script.h"
#include "engine/render/Camera.h"
#include "support/TestEngine.h"

namespace engine {
namespace {

struct TapCounter final : Component {
  void OnTapReleased() override { ++taps; }
  int taps = 0;
};

// Two boxes straight ahead of two cameras: "Back" on the world layer, seen by the perspective
// camera, and "Front" on the UI layer, seen only by the orthographic HUD camera drawn on top.
struct TapScene {
  whirlix::testing::TestEngine game;
  TapCounter* back = nullptr;
  TapCounter* front = nullptr;
  GameObject* frontObject = nullptr;

  TapScene() {
    World& world = game.World();
    int ui = *game.engine.Layers().IndexOf("UI");
    GameObject& worldCamera = world.CreateObject("WorldCamera");
    worldCamera.Transform().SetPosition({0, 0, -5});
    worldCamera.AddComponent<Camera>().cullingMask = {"Default"};
    GameObject& hudCamera = world.CreateObject("HudCamera");
    hudCamera.Transform().SetPosition({0, 0, -5});
    Camera& hud = hudCamera.AddComponent<Camera>();
    hud.orthographic = true;
    hud.depth = 10;
    hud.cullingMask = {"UI"};
    GameObject& backObject = world.CreateObject("Back");
    backObject.AddComponent<BoxCollider>().size = {2, 2, 0.2f};
    back = &backObject.AddComponent<TapCounter>();
    frontObject = &world.CreateObject("Front");
    frontObject->SetLayer(ui);
    // One unit farther from the cameras than Back, at distance 6 against 5, so a tap on Front
    // shows that the camera order decides and not the nearer collider.
    frontObject->Transform().SetPosition({0, 0, 1});
    frontObject->AddComponent<BoxCollider>().size = {2, 2, 0.2f};
    front = &frontObject->AddComponent<TapCounter>();
  }

  // Plays a script (frames counted from now) through the headless platform.
  void Play(const std::string& script, int frames) {
    ParsedScript parsed = ParseScript(script);
    ASSERT_TRUE(parsed.Ok()) << parsed.error->reason;
    long long now = game.engine.Time().FrameCount();
    // Script frames start at 0 but the engine's count keeps running between plays: at frame count
    // 6, "1 release" moves to frame 7.
    for (ScriptCommand& command : parsed.commands) command.frame += now;
    game.engine.SetPlatform(std::make_unique<HeadlessPlatform>(ScriptCursor(parsed.commands)));
    game.RunFrames(frames);
  }
};

TEST(TapRouter, OnlyAReleaseOverThePressedColliderTaps) {
  TapScene scene;
  scene.game.RunFrames(2);
  struct Case {
    const char* script;
    int front, back;
    const char* why;
  } cases[] = {
      {"0 press 640 360\n1 release 640 360\n", 1, 0, "the topmost camera's collider wins"},
      {"0 press 640 360\n1 move 10 10\n2 release 10 10\n", 0, 0, "released off the collider"},
      {"0 press 10 10\n1 release 640 360\n", 0, 0, "pressed off the collider"},
      {"0 tap /Front\n", 1, 0, "a scripted tap goes through the same path"},
  };
  for (const auto& c : cases) {
    scene.front->taps = scene.back->taps = 0;
    // The latest command in the table is at frame 2, so four frames run past the end of each
    // script.
    scene.Play(c.script, 4);
    EXPECT_EQ(scene.front->taps, c.front) << c.why;
    EXPECT_EQ(scene.back->taps, c.back) << c.why;
  }
}

TEST(TapRouter, InactiveObjectsAreNeverTapped) {
  TapScene scene;
  scene.frontObject->SetActive(false);
  scene.game.RunFrames(2);
  scene.Play("0 press 640 360\n1 release 640 360\n", 3);
  EXPECT_EQ(scene.front->taps, 0);
  EXPECT_EQ(scene.back->taps, 1) << "the camera below sees the world object";

  scene.back->GameObject().SetActive(false);
  scene.Play("0 press 640 360\n1 release 640 360\n", 3);
  // The counters are not reset between the two plays, so a count still at 1 means the second play
  // tapped nothing.
  EXPECT_EQ(scene.back->taps, 1);
}

}  // namespace
}  // namespace engine
