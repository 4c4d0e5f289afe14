// Every car of the game's garage (scenes/MainMenu.json) is a complete car that drives on the
// platform: selected in a profile, it is the car made at start-up, it laps behind the menu under
// the autopilot without a crash, and in a run without steering it rests on the platform at the
// start line's radius as the platform turns beneath it.

#include <gtest/gtest.h>

#include <cmath>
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
#include "game/profile/SecurePlayerPrefs.h"
#include "game/profile/UserData.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

using engine::Vector3;

float Radius(Vector3 p) {
  return std::hypot(p.x, p.z);
}

// The game scene with car `idx` of its garage selected and unlocked in the stored profile,
// after the car's first frame.
struct WithCar {
  testing::TestEngine game;
  explicit WithCar(int idx) {
    game.engine.LoadSceneNow("MainMenu");
    const std::string name = Row().collection.at(static_cast<std::size_t>(idx)).car->Name();
    auto password = [&](const char* key) {
      return game.engine.Config().GetString(std::string("profile.") + key);
    };
    SecurePlayerPrefs::SetInt("SelectedCar", idx, password("KeySelectedCar"));
    SecurePlayerPrefs::SetBool(name, false, password("KeyCarLock"));
    game.RunFrames(2);
  }
  Garage& Row() { return game.World().FindTopLevel("Garage")->RequireComponent<Garage>(); }
  Player& Car() { return *game.Get("/Global").RequireComponent<Global>().Player(); }
  Steering& Steer() { return game.Get("/Steering").RequireComponent<Steering>(); }
  PlatformRotation& Platform() {
    return game.Get("/Base/Platform").RequireComponent<PlatformRotation>();
  }
};

int CarCount() {
  testing::TestEngine game;
  game.engine.LoadSceneNow("MainMenu");
  return static_cast<int>(
      game.World().FindTopLevel("Garage")->RequireComponent<Garage>().collection.size());
}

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

TEST(Cars, EachCarLapsBehindTheMenuUnderTheAutopilot) {
  for (int idx = 0, count = CarCount(); idx < count; ++idx) {
    WithCar scene(idx);
    const std::string name = scene.Row().collection[static_cast<std::size_t>(idx)].car->Name();
    SCOPED_TRACE(name);
    ASSERT_EQ(TemplateName(scene.Car().GameObject().Name()), name) << "the car made at start-up";
    for (int frame = 0; frame < 600; ++frame) {
      scene.game.RunFrames(1);
      Vector3 p = scene.Car().Transform().Position();
      ASSERT_FALSE(scene.Car().IsDead()) << "frame " << frame;
      ASSERT_NEAR(p.x, 0, 1e-3f) << "frame " << frame;
      // Turning in towards the centre lifts a car a little off its resting height.
      ASSERT_NEAR(p.y, 0.021f, 0.0025f) << "frame " << frame;
      ASSERT_GT(Radius(p), 0.3f) << "frame " << frame;
      ASSERT_LT(Radius(p), Player::RimRadius) << "frame " << frame;
    }
  }
}

TEST(Cars, EachCarRestsOnThePlatformInARunWithoutSteering) {
  for (int idx = 0, count = CarCount(); idx < count; ++idx) {
    WithCar scene(idx);
    SCOPED_TRACE(scene.Row().collection[static_cast<std::size_t>(idx)].car->Name());
    // A run as the play control begins one.
    scene.Steer().SetAiEnabled(false);
    scene.Platform().Reset();
    scene.Car().Reset();
    float start = Radius(scene.Car().Transform().Position());
    for (int frame = 0; frame < 240; ++frame) {
      scene.game.RunFrames(1);
      Vector3 p = scene.Car().Transform().Position();
      ASSERT_FALSE(scene.Car().IsDead()) << "frame " << frame;
      ASSERT_EQ(p.x, 0) << "frame " << frame;
      ASSERT_NEAR(p.y, 0.021f, 0.0015f) << "frame " << frame;
      ASSERT_NEAR(Radius(p), start, 0.005f) << "frame " << frame;
      ASSERT_TRUE(scene.Car().Grounded()) << "frame " << frame;
    }
  }
}

}  // namespace
}  // namespace whirlix
