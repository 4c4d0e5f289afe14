// What rides the platform besides the car: obstacles, coins and radars; and the camera button.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/Rigidbody.h"
#include "engine/render/TextMesh.h"
#include "game/app/Global.h"
#include "game/audio/AudioMgr.h"
#include "game/driving/ButtonCamera.h"
#include "game/driving/Entity.h"
#include "game/driving/EntityCoin.h"
#include "game/driving/PlatformRotation.h"
#include "game/driving/Player.h"
#include "game/driving/Radar.h"
#include "game/driving/Steering.h"
#include "game/profile/UserData.h"
#include "support/DrivingScene.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

using engine::Quaternion;
using engine::Vector3;

using Scene = DrivingScene;

// Each case drives one drum through a whole loose spell: a first hit, a second hit half-way, then
// the frame on which it freezes. The counter of frames since the first hit carries through all
// three stages, so every frame run after that hit has to be added to it.
TEST(TrackObjects, AnObstacleKnockedLooseFreezesTenSecondsLater) {
  // Frame durations that add up to exactly 10 seconds.
  struct Case {
    // Sums of sixteenths, 64ths and 32nds are exact in binary floating point, for example 160 *
    // 0.0625 = 10. A duration such as 1/60 would leave a rounding remainder and could shift the
    // freeze by a frame.
    float frame;
    int frames;
  } cases[] = {{0.0625f, 160}, {0.078125f, 128}, {0.03125f, 320}};
  for (auto [frame, frames] : cases) {
    Scene scene;
    scene.BeginRun();
    scene.game.SetFrameDuration(frame);
    // A bare metal drum: the car rings it and drives on, so it can meet it a second time (the
    // fixture's red barrel is an obstacle now and would end the run at the first touch).
    engine::GameObject& drum = scene.game.World().Instantiate(
        scene.game.engine.Resources().LoadTemplate("Track/Drum"),
        &scene.game.Get("/Base/Platform").Transform());
    // The barrel's place is read before the barrel is destroyed below; both hang from the
    // platform, so the local position carries over unchanged.
    drum.Transform().SetLocalPosition(
        scene.game.Get("/Base/Platform/Barrel").Transform().LocalPosition());
    scene.game.World().DestroyImmediate(scene.game.Get("/Base/Platform/Barrel"));
    Entity& entity = drum.RequireComponent<Entity>();
    auto& body = drum.RequireComponent<engine::Rigidbody>();
    // A copy taken before the drum is moved to the car, used later to take it out of contact.
    Vector3 parked = drum.Transform().LocalPosition();
    scene.PlaceAtNose(drum);
    int frame0 = 0;
    // The body stops being kinematic when the car hits it. The limit of 10 frames turns a missed
    // hit into a failed assertion instead of an endless loop.
    while (body.IsKinematic() && frame0 < 10) {
      scene.game.RunFrames(1);
      ++frame0;
    }
    ASSERT_FALSE(body.IsKinematic()) << "frame of " << frame;
    // The hit came in this frame's physics, before its Update counted the first frame.
    EXPECT_FLOAT_EQ(entity.t, Entity::LooseSeconds - frame) << "frame of " << frame;

    // Half-way, the car meets it again: the countdown runs on.
    int counted = 1;
    // Counting starts at 1 because the frame of the hit has already been taken off.
    for (; counted < frames / 2; ++counted) scene.game.RunFrames(1);
    drum.Transform().SetLocalPosition(parked);
    // One frame away from the car separates the two contacts, so the next placement is a new
    // meeting.
    scene.game.RunFrames(1);
    scene.PlaceAtNose(drum);
    scene.game.RunFrames(1);
    counted += 2;
    EXPECT_EQ(scene.Audio().TimesPlayed("MetalHit"), 2) << "frame of " << frame;
    // With frames of 0.0625 s, 82 have been counted here, leaving 10 - 5.125 = 4.875. A countdown
    // restarted by the second hit would show 9.9375.
    EXPECT_FLOAT_EQ(entity.t, Entity::LooseSeconds - frame * static_cast<float>(counted))
        << "frame of " << frame;

    for (; counted < frames - 1; ++counted) scene.game.RunFrames(1);
    EXPECT_FALSE(body.IsKinematic()) << "frame of " << frame << ", one frame before";
    scene.game.RunFrames(1);
    // Exact equality is sound here because no subtraction has rounded.
    EXPECT_EQ(entity.t, 0) << "frame of " << frame;
    EXPECT_TRUE(body.IsKinematic()) << "frame of " << frame << ", at 10 s";
    // Frozen where it lies, riding the platform.
    Vector3 lies = drum.Transform().LocalPosition();
    scene.game.RunFrames(10);
    EXPECT_EQ(drum.Transform().LocalPosition(), lies) << "frame of " << frame;
  }
}

TEST(TrackObjects, CoinsSpinAboutTheirOwnX) {
  for (float frame : {1.0f / 60, 0.05f, 0.1f}) {
    Scene scene;
    scene.game.SetFrameDuration(frame);
    engine::Transform& coin = scene.game.Get("/Base/Platform/Coins/Coin").Transform();
    Quaternion before = coin.LocalRotation();
    scene.game.RunFrames(1);
    // Multiplying the step on the right turns the coin about its own axis; the reverse order would
    // turn it about its parent's X. Three frame durations show that the step scales with time.
    Quaternion expected =
        before * Quaternion::AngleAxis(EntityCoin::SpinSpeed * frame, Vector3::Right());
    EXPECT_NEAR(Quaternion::Angle(coin.LocalRotation(), expected), 0, 0.01f)
        << "frame of " << frame;
  }
}

TEST(TrackObjects, WhateverEntersACoinCollectsIt) {
  enum class Collector { Car, Barrel };
  for (Collector collector : {Collector::Car, Collector::Barrel}) {
    Scene scene;
    scene.BeginRun();
    // The coins are listed before any is collected, and collection is then seen as a coin going
    // inactive.
    std::vector<engine::GameObject*> coins;
    for (engine::Transform* coin : scene.game.Get("/Base/Platform/Coins").Transform().Children()) {
      coins.push_back(&coin->GameObject());
    }
    ASSERT_EQ(coins.size(), 2u);
    int expected = 2;
    if (collector == Collector::Barrel) {
      // The parked barrel's body meets a coin put on it; the car is nowhere near.
      Vector3 barrel = scene.game.Get("/Base/Platform/Barrel").Transform().Position();
      // World positions are used because the coin and the barrel have different parents.
      coins[1]->Transform().SetPosition(barrel);
      expected = 1;
    }
    UserData& profile = *scene.Root().UserData();
    auto& count = scene.game.Get("/Ui/Coins/Count").RequireComponent<engine::TextMesh>();
    const char* label = collector == Collector::Car ? "car" : "barrel";
    // At 50 degrees per second the second coin reaches the car in 0.8 s.
    int collected = 0;
    // The barrel already overlaps its coin, so 3 frames are enough, and they end before the car
    // can add a coin of its own.
    for (int frame = 0; frame < (collector == Collector::Car ? 60 : 3); ++frame) {
      scene.game.RunFrames(1);
      int gone = 0;
      for (engine::GameObject* coin : coins) gone += coin->ActiveSelf() ? 0 : 1;
      // The checks run only on a frame in which the number changed, so profile, label and sound
      // must all have followed within that same frame.
      if (gone == collected) continue;
      collected = gone;
      EXPECT_EQ(profile.Coins(), collected) << label << ", frame " << frame;
      EXPECT_EQ(count.Text(), std::to_string(collected)) << label << ", frame " << frame;
      EXPECT_EQ(scene.Audio().TimesPlayed("Coin"), collected) << label << ", frame " << frame;
    }
    // Without this total, a run that collected nothing would pass, as the checks in the loop would
    // never execute.
    EXPECT_EQ(collected, expected) << label;
    EXPECT_EQ(profile.Coins(), expected) << label;
  }
}

TEST(TrackObjects, TheCameraButtonCyclesTheCameras) {
  struct Case {
    int cameras;
    // The index steps on by one and wraps at the number of cameras: with three, taps from camera 0
    // give 1, 2, 0, 1. A lone camera stays active.
    std::vector<int> activeAfterTaps;
  } cases[] = {{3, {1, 2, 0, 1}}, {2, {1, 0, 1, 0}}, {1, {0, 0, 0}}};
  for (const auto& c : cases) {
    Scene scene;
    engine::Transform& group = scene.game.Get("/Cameras").Transform();
    // Removing from the end keeps the indices of the remaining cameras. The loop relies on the
    // child count falling at once.
    while (group.ChildCount() > c.cameras) {
      scene.game.World().DestroyImmediate(group.GetChild(group.ChildCount() - 1).GameObject());
    }
    engine::GameObject& button = scene.game.Get("/Ui/CameraButton");
    int tap = 0;
    for (int active : c.activeAfterTaps) {
      // The tap is only queued here; the frame that follows delivers it.
      scene.game.engine.QueueTap(button);
      scene.game.RunFrames(1);
      for (int i = 0; i < group.ChildCount(); ++i) {
        EXPECT_EQ(group.GetChild(i).GameObject().ActiveSelf(), i == active)
            << c.cameras << " cameras, tap " << tap << ", camera " << i;
      }
      EXPECT_EQ(button.RequireComponent<ButtonCamera>().CurrentCamera(), active);
      ++tap;
    }
  }
}

TEST(TrackObjects, RadarsKnowTheirCamerasWhileTheFlashIsOff) {
  Scene scene("MainMenu");
  const auto& checkpoints = scene.game.Get("/Steering").RequireComponent<Steering>().checkPoints;
  // Guards against an empty list, with which the loop below would check nothing.
  ASSERT_GE(checkpoints.size(), 4u);
  for (const auto& checkpoint : checkpoints) {
    // Each radar is a sibling of its checkpoint, so it is reached through their common parent.
    std::string path = checkpoint->Transform().Parent()->GameObject().Path() + "/Radar";
    engine::Transform& radar = scene.game.Get(path).Transform();
    // The references must be in place although the objects they point to sit under an inactive
    // parent, so the flash being off is a precondition of the checks below.
    ASSERT_FALSE(radar.Find("Flash")->GameObject().ActiveSelf()) << path;
    const Radar& component = radar.GameObject().RequireComponent<Radar>();
    EXPECT_EQ(component.Photo(), &radar.Find("Flash/Photo")->GameObject()) << path;
    EXPECT_EQ(component.PhotoUi(), &radar.Find("Flash/Ui")->GameObject()) << path;
  }
}

}  // namespace
}  // namespace whirlix
