// Every car of the game's garage (scenes/MainMenu.json) is a complete car that drives on the
// platform: selected in a profile, it is the car made at start-up, it laps behind the menu under
// the autopilot without a crash, and it handles as a player expects: a run without steering
// ends at a wall, a tap moves it, a hold moves it steadily, a harmless drum only nudges it, and
// nothing takes it across the hub.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "game/app/Global.h"
#include "game/driving/PlatformRotation.h"
#include "game/driving/Player.h"
#include "game/driving/Steering.h"
#include "game/garage/Garage.h"
#include "support/CarScene.h"
#include "support/Drivers.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

using engine::Quaternion;
using engine::Vector3;

using testing::Radius;

using WithCar = testing::CarScene;

int CarCount() { return testing::CarScene::CarCount(); }

TEST(Cars, TheGarageHasAtLeastFiveDifferentCompleteCars) {
  testing::TestEngine game;
  game.engine.LoadSceneNow("MainMenu");
  const Garage& row = game.World().FindTopLevel("Garage")->RequireComponent<Garage>();
  ASSERT_GE(row.collection.size(), 5u);
  std::set<std::string> names, colours;
  std::set<float> lengths;
  int carLayer = *game.engine.Layers().IndexOf("Car");
  for (const CarAction& entry : row.collection) {
    const engine::GameObject& car = *entry.car;
    SCOPED_TRACE(car.Name());
    names.insert(car.Name());
    EXPECT_EQ(car.Tag(), "Player");
    EXPECT_EQ(car.Layer(), carLayer);
    EXPECT_NE(entry.action.Get(), nullptr);
    const auto* body = car.GetComponent<engine::Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_FALSE(body->isKinematic);
    const auto* box = car.GetComponent<engine::BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->center, Vector3::Zero()) << "the steering sets a car on its box's half height";
    lengths.insert(box->size.z);
    const Player* driver = car.GetComponent<Player>();
    ASSERT_NE(driver, nullptr);
    ASSERT_FALSE(driver->exhausts.empty());
    EXPECT_NE(driver->smoke.Get(), nullptr);
    EXPECT_EQ(driver->frontWheels.size(), 2u);
    EXPECT_EQ(driver->backWheels.size(), 2u);
    for (const auto& wheel : driver->frontWheels) {
      ASSERT_NE(wheel->Transform().Find("Smoke"), nullptr) << wheel->Name();
    }
    for (const auto& wheel : driver->backWheels) {
      ASSERT_NE(wheel->Transform().Find("Smoke"), nullptr) << wheel->Name();
    }
    const engine::Transform* exhaust = car.Transform().Find("Exhaust");
    ASSERT_NE(exhaust, nullptr);
    for (const auto& plume : driver->exhausts) {
      EXPECT_TRUE(plume->Transform().IsChildOf(*exhaust))
          << "the garage's copy loses every plume with its child \"Exhaust\"";
    }
    for (const engine::Transform* child : car.Transform().Children()) {
      const std::string& part = child->GameObject().Name();
      if (part == "Exhaust" || part == "CrashSmoke") continue;
      EXPECT_EQ(child->GameObject().Layer(), carLayer) << part;
    }
    colours.insert(car.RequireComponent<engine::MeshRenderer>().color.ToHex());
  }
  EXPECT_EQ(names.size(), row.collection.size()) << "the lock entries are keyed by these names";
  EXPECT_EQ(colours.size(), row.collection.size()) << "each its own colour";
  EXPECT_GE(lengths.size(), 4u) << "and sizes";
}

// Three minutes of lapping for every car; WHIRLIX_LONG_TESTS=1 makes it twenty.
TEST(Cars, EachCarLapsBehindTheMenuUnderTheAutopilot) {
  const char* longTests = std::getenv("WHIRLIX_LONG_TESTS");
  const int minutes = longTests && std::string(longTests) == "1" ? 20 : 3;
  for (int idx = 0, count = CarCount(); idx < count; ++idx) {
    WithCar scene(idx);
    const std::string name = scene.Row().collection[static_cast<std::size_t>(idx)].car->Name();
    SCOPED_TRACE(name);
    ASSERT_EQ(TemplateName(scene.Car().GameObject().Name()), name) << "the car made at start-up";
    // Resting on its wheels: half its box's height, at its own scale.
    const float rest = scene.Car().GameObject().RequireComponent<engine::BoxCollider>().size.y * 0.5f *
                       scene.Car().Transform().LocalScale().y;
    for (int frame = 0; frame < minutes * 3600; ++frame) {
      scene.game.RunFrames(1);
      Vector3 p = scene.Car().Transform().Position();
      ASSERT_FALSE(scene.Car().IsDead()) << "frame " << frame;
      ASSERT_NEAR(p.x, 0, 1e-3f) << "frame " << frame;
      // Turning in towards the centre lifts a car a little off its resting height.
      ASSERT_NEAR(p.y, rest + 0.001f, 0.0025f) << "frame " << frame;
      ASSERT_GT(Radius(p), 0.3f) << "frame " << frame;
      ASSERT_LT(Radius(p), Player::RimRadius) << "frame " << frame;
    }
  }
}

// The track leaves no line a car can sit on: whenever PLAY is pressed, a run with no steering
// meets a wall within a lap or two.
TEST(Cars, ARunWithoutSteeringEndsWithinTwentySeconds) {
  for (int idx = 0, count = CarCount(); idx < count; ++idx) {
    for (int playFrame : {80, 131, 197, 263, 340}) {
      testing::CarScene scene(idx);
      testing::IdleDriver idle;
      testing::RunResult run = testing::PlayRun(scene, idle, playFrame, 20);
      EXPECT_TRUE(run.crashed) << testing::CarScene::CarName(idx) << " from frame " << playFrame
                               << ": still running after " << run.seconds << " s";
    }
  }
}

// Held hard towards the centre or the rim, a car crashes at the infield's kerb, a wall or the
// rim: it never crosses the hub to the far side, where the chase camera cannot see it. The key
// goes down as soon as the run's screen lets the steering in; at 0.4 units a second the rim is
// about 1.2 s away and the kerb less, well inside the 3 s held (left alone, the car would
// meet the second wall about 3.9 s after the start).
TEST(Cars, HoldingEitherArrowNeverTakesTheCarPastTheCentre) {
  for (int idx = 0, count = CarCount(); idx < count; ++idx) {
    for (engine::KeyCode key : {engine::KeyCode::LeftArrow, engine::KeyCode::RightArrow}) {
      testing::CarScene scene(idx);
      scene.game.RunFrames(100);
      scene.TapPlay();
      scene.game.RunFrames(1);
      ASSERT_TRUE(scene.Steer().InputHeldForRun()) << "PLAY holds the steering back";
      for (int frame = 0; frame < 60 && scene.Steer().InputHeldForRun(); ++frame) scene.game.RunFrames(1);
      ASSERT_FALSE(scene.Steer().InputHeldForRun()) << "the run's screen never let the steering in";
      scene.game.engine.Input().SetKey(key, true);
      for (int frame = 0; frame < 180 && !scene.Car().IsDead(); ++frame) {
        scene.game.RunFrames(1);
        Vector3 p = scene.Car().Transform().Position();
        ASSERT_LT(p.z, -0.25f) << testing::CarScene::CarName(idx) << " frame " << frame;
      }
      EXPECT_TRUE(scene.Car().IsDead()) << testing::CarScene::CarName(idx);
    }
  }
}

// The handling of every car: a tap of five frames moves it visibly, every longer hold steadily
// further (no dead zone, no throw), and it settles soon after the key is let go.
TEST(Cars, ATapMovesTheCarAndAHoldMovesItSteadilyFurther) {
  for (int idx = 0, count = CarCount(); idx < count; ++idx) {
    const std::string name = testing::CarScene::CarName(idx);
    float previous = 0;
    for (int frames : {2, 5, 10, 20}) {
      testing::CarScene scene(idx);
      scene.ClearTrack();
      scene.BeginRun();
      scene.game.RunFrames(20);
      const float start = scene.CarRadius();
      scene.game.engine.Input().SetKey(engine::KeyCode::LeftArrow, true);
      scene.game.RunFrames(frames);
      scene.game.engine.Input().SetKey(engine::KeyCode::LeftArrow, false);
      scene.game.RunFrames(18);  // 0.3 s
      const float settled = scene.CarRadius();
      scene.game.RunFrames(60);
      const float moved = start - scene.CarRadius();
      EXPECT_NEAR(settled, scene.CarRadius(), 0.003f) << name << ", " << frames << " frames: still sliding";
      // A person's shortest press (about 80 ms) moves every car a fifth of its width and more.
      if (frames == 5) {
        EXPECT_GT(moved, 0.01f) << name << ": a tap";
      }
      // Steady: each hold moves at most about as far per frame as a full-speed slide.
      EXPECT_GT(moved, previous) << name << ", " << frames << " frames";
      EXPECT_LT(moved, 0.02f * static_cast<float>(frames) + 0.01f) << name << ", " << frames << " frames";
      previous = moved;
    }
  }
}

// A harmless drum swept into the car by a fast platform nudges it; it never throws it.
TEST(Cars, AHarmlessDrumOnlyNudgesTheCarAtHighSpeed) {
  for (int idx = 0, count = CarCount(); idx < count; ++idx) {
    for (float offset : {-0.03f, 0.0f, 0.03f}) {
      testing::CarScene scene(idx);
      scene.ClearTrack();
      scene.BeginRun();
      scene.Platform().speed = 400;
      scene.game.RunFrames(5);
      // A drum on the car's radius (give or take), a little ahead: the platform brings it.
      engine::GameObject* drum = scene.game.World().FindWithTag("MetalMade");
      ASSERT_EQ(drum, nullptr) << "the track is cleared";
      engine::GameObject& placed = scene.game.World().Instantiate(
          scene.game.engine.Resources().LoadTemplate("Track/Drum"), &scene.game.Get("/Base/Platform").Transform());
      const float r = scene.CarRadius();
      Vector3 ahead = Quaternion::AngleAxis(-20, Vector3::Up()) * Vector3{0, 0.02f, -(r + offset)};
      placed.Transform().SetPosition(ahead);
      float lo = r, hi = r;
      for (int frame = 0; frame < 60; ++frame) {
        scene.game.RunFrames(1);
        lo = std::min(lo, scene.CarRadius());
        hi = std::max(hi, scene.CarRadius());
      }
      SCOPED_TRACE(testing::CarScene::CarName(idx) + " offset " + std::to_string(offset));
      EXPECT_FALSE(scene.Car().IsDead());
      // About two car widths at most: the rim lies more than 0.15 beyond the road.
      EXPECT_LT(hi - lo, 0.12f) << "from " << r << ": between " << lo << " and " << hi;
    }
  }
}

}  // namespace
}  // namespace whirlix
