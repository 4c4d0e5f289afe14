/*
 * Puts the car on its turning platform and checks how it rests, steers, crashes, resets and meets
 * objects. During a run the car stays on the line x = 0 while the platform turns beneath it, so
 * steering shows as a change of distance from the centre. A crash hands the car over to the
 * platform, which then carries it round, and a reset takes it back. Tests either hold keys, which
 * go through the steering, or call the car directly; contacts and gates need frames to run before
 * their effects can be read.
 */
#include "game/driving/Player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/TextMesh.h"
#include "game/app/Global.h"
#include "game/audio/AudioMgr.h"
#include "game/driving/Entity.h"
#include "game/driving/PlatformRotation.h"
#include "game/driving/Steering.h"
#include "game/flow/Ui.h"
#include "support/DrivingScene.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

using engine::Quaternion;
using engine::Vector3;

using Scene = DrivingScene;

// Distance from the platform's axis, which stands at the world's origin. Height is left out, so a
// lifted car has the same radius as one on the ground.
float Radius(Vector3 p) {
  return std::sqrt(p.x * p.x + p.z * p.z);
}

// Puts `object` so that it touches the car's nose, a couple of millimetres into it.
void PlaceAtNose(Scene& scene, engine::GameObject& object) {
  // Uses the car's present position and heading, so call it after anything that moves the car and
  // before the frames that should bring the contact.
  engine::Transform& car = scene.CarTransform();
  Vector3 nose = car.Position() + car.Forward() * 0.068f;
  object.Transform().SetPosition({nose.x, 0.02f, nose.z});
}

// ---- resting and steering --------------------------------------------------------------------

TEST(Player, RestsOnThePlatformAsItTurns) {
  // The autopilot weaves, so it gets a wide band. A run without any key pressed must hold the
  // start radius of 0.55 to within a millimetre for all 1200 frames.
  struct Case {
    const char* scene;
    bool autopilot;
    float minRadius, maxRadius;
  } cases[] = {{"MainMenu", true, 0.4f, 0.85f}, {"Track", false, 0.549f, 0.551f}};
  for (const auto& c : cases) {
    Scene scene(c.scene);
    if (!c.autopilot) scene.BeginRun();
    for (int frame = 0; frame < 1200; ++frame) {
      scene.game.RunFrames(1);
      Vector3 p = scene.CarTransform().Position();
      // Compared exactly, since the body's x position is frozen during a run and physics must not
      // shift it at all.
      ASSERT_EQ(p.x, 0) << c.scene << " frame " << frame;
      ASSERT_NEAR(p.y, 0.021f, 0.0015f) << c.scene << " frame " << frame;
      ASSERT_GE(Radius(p), c.minRadius) << c.scene << " frame " << frame;
      ASSERT_LE(Radius(p), c.maxRadius) << c.scene << " frame " << frame;
      ASSERT_TRUE(scene.Car().Grounded()) << c.scene << " frame " << frame;
      ASSERT_FALSE(scene.Car().IsDead()) << c.scene << " frame " << frame;
    }
  }
}

TEST(Player, SteeringEasesBackWithTheFrameDuration) {
  // The figures follow a rate of 300 degrees per second: from 30, a frame of 1/60 s takes off 5,
  // one of 0.02 s takes 6, one of 0.05 s takes 15, and one of 0.1 s takes all 30.
  struct Case {
    float frame, steerAfter;
  } cases[] = {{1.0f / 60, 25}, {0.02f, 24}, {0.05f, 15}, {0.1f, 0}};
  for (auto [frame, steerAfter] : cases) {
    Scene scene;
    scene.BeginRun();
    // Each unit of turn steers 10 degrees, so 3 gives the full 30. The frame duration is changed
    // only afterwards, so that a single frame of the tested length does the easing.
    scene.Car().Turn(3);
    ASSERT_FLOAT_EQ(scene.Car().SteerVal(), 30);
    scene.game.SetFrameDuration(frame);
    scene.game.RunFrames(1);
    EXPECT_NEAR(scene.Car().SteerVal(), steerAfter, 1e-4f) << "frame of " << frame;
  }
}

TEST(Player, TurnSteersAndPushesOnlyFromTheGround) {
  // Turns given one after the other within a physics step; only the first finds the car on
  // the ground.
  struct Case {
    // Steering adds up over the turns at 10 degrees per unit and is limited to 30 either way: 2.5
    // then -1 gives 25 - 10 = 15, while 2 and 2 stop at 30.
    std::vector<float> turns;
    // Unlike the steering, the push does not add up. A first turn of 0 uses up the contact without
    // pushing, so the 1 after it steers to 10 and still pushes nothing.
    float steer, push;  // push: the turn the impulse is given for, clamped to -1..1
  } cases[] = {
      {{1}, 10, 1},    {{-0.4f}, -4, -0.4f},  {{1.5f}, 15, 1}, {{-5}, -30, -1},
      {{2, 2}, 30, 1}, {{2.5f, -1}, 15, 1},   {{0, 1}, 10, 0}, {{0, -3}, -30, 0},
  };
  for (const auto& c : cases) {
    Scene scene;
    scene.BeginRun();
    // The car has to find the ground before the first turn, or no case would push at all.
    scene.game.RunFrames(3);
    ASSERT_TRUE(scene.Car().Grounded());
    ASSERT_FLOAT_EQ(scene.Car().SteerVal(), 0);
    Vector3 before = scene.Body().Velocity();
    Vector3 right = scene.CarTransform().Right();
    // No frame runs between the turns, so the contact dropped by the first one cannot be found
    // again before the next.
    for (float v : c.turns) scene.Car().Turn(v);
    std::string label = "turns";
    for (float v : c.turns) label += " " + std::to_string(v);
    EXPECT_FLOAT_EQ(scene.Car().SteerVal(), c.steer) << label;
    // The push is the car's own: its turnImpulse per unit of turn, on its mass.
    Vector3 push = right * (c.push * scene.Car().turnImpulse / scene.Body().Mass());
    // The whole change of velocity is compared, so a push with a part along or above the road
    // would fail as well.
    EXPECT_NEAR(Vector3::Distance(scene.Body().Velocity() - before, push), 0, 1e-4f) << label;
    EXPECT_FALSE(scene.Car().Grounded()) << label;
  }
}

TEST(Player, HeadingEasesAFifthOfTheWayEveryFrameOnTheGround) {
  // The frame duration varies although the expected fraction does not: the heading eases by a
  // fifth per frame, however long the frame is. The rows with a turn check that the steering moves
  // the target.
  struct Case {
    float frame;
    bool lifted;
    float turn;
  } cases[] = {{1.0f / 60, false, 0}, {0.05f, false, 0},     {0.1f, false, 0},
               {1.0f / 60, true, 0},  {1.0f / 60, false, 2}, {0.05f, true, -1.5f}};
  for (auto [frame, lifted, turn] : cases) {
    Scene scene;
    scene.BeginRun();
    engine::Transform& car = scene.CarTransform();
    if (lifted) car.SetPosition({0, 0.3f, -0.55f});
    scene.Car().Turn(turn);  // which also drops the contact: a lifted car does not find it again
    // The run's own heading is about 90 degrees here, so 130 leaves some 40 to ease. Without
    // steering, one frame on the ground leaves about 32 of them.
    Quaternion start = Quaternion::Euler(0, 130, 0);
    car.SetRotation(start);
    scene.game.SetFrameDuration(frame);
    scene.game.RunFrames(1);
    // Nose along the track at the car's place, a quarter turn from the way to the centre, and
    // turned further by the steering (as it has eased this frame).
    Vector3 toCentre = (Vector3::Zero() - car.Position()).Normalized();
    // Position and steering are read after the frame. A turn of 2 steers 20, which a frame of 1/60
    // s eases to 15, so the nose aims 105 degrees round from the way to the centre.
    Quaternion target = Quaternion::LookRotation(
        Quaternion::AngleAxis(scene.Car().SteerVal() + 90, Vector3::Up()) * toCentre);
    // In the air the nose keeps its heading.
    float expected =
        lifted ? Quaternion::Angle(start, target) : 0.8f * Quaternion::Angle(start, target);
    // What is measured is the angle still left to the target: four fifths of the first angle on
    // the ground, all of it in the air.
    EXPECT_NEAR(Quaternion::Angle(car.Rotation(), target), expected, 0.01f)
        << "frame of " << frame << ", turn " << turn << (lifted ? ", in the air" : "");
  }
}

// ---- crash and reset -------------------------------------------------------------------------

TEST(Player, PastTheRimItCrashesOnTheRim) {
  // One car gets to the rim along the road under its own steering; the other is set down beyond it
  // in the air. Both must end in the same place, so the crash cannot depend on the car being
  // grounded.
  enum class How { SteeredOut, LiftedOut };
  for (How how : {How::SteeredOut, How::LiftedOut}) {
    Scene scene;
    // An empty road to the rim: the gate's posts and radar would stop the car first.
    for (engine::GameObject* post : scene.game.World().FindGameObjectsWithTag("Obstacle")) post->SetActive(false);
    scene.BeginRun();
    if (how == How::SteeredOut) {
      scene.Hold(engine::KeyCode::RightArrow, true);
    } else {
      // At z = -1.1 the car is already past the rim's 1.02, so the crash has to bring it back and
      // not merely stop it. Turn(0) adds no steering and drops the contact with the ground.
      scene.CarTransform().SetPosition({0, 0.3f, -1.1f});
      scene.Car().Turn(0);
    }
    const char* label = how == How::SteeredOut ? "steered out" : "lifted out";
    ASSERT_TRUE(scene.RunUntilCrash(120)) << label;
    Vector3 p = scene.CarTransform().Position();
    // The rim's own figure, not Player::RimRadius (which the other tests bound positions by):
    // a changed rim shows here.
    EXPECT_NEAR(p.Magnitude(), 1.02f, 1e-5f) << label;
    EXPECT_NEAR(p.x, 0, 1e-5f) << label;
    // The rim is a circle, so the distance alone would accept a point on the far side. The car
    // must stay on the side where it went out.
    EXPECT_LT(p.z, -0.9f) << label;
    EXPECT_EQ(scene.Body().Velocity(), Vector3::Zero()) << label;
    EXPECT_EQ(scene.Audio().TimesPlayed("Crash"), 1) << label;
    EXPECT_EQ(scene.Hud().GamesOver(), 1) << label;
  }
}

TEST(Player, CrashEndsTheRun) {
  for (bool autopilot : {false, true}) {
    Scene scene;
    scene.BeginRun();
    scene.Steer().SetAiEnabled(autopilot);
    Player& car = scene.Car();
    // Skid, smoke and a raised speed are all switched on first, so that the checks after the crash
    // see them being ended. The two ASSERTs make sure that they had really begun.
    car.TireSkid(true, 1, car.FrontWheelsSmoke());
    car.TireSkid(true, 1, car.BackWheelsSmoke());
    scene.Platform().IncreaseSpeed();
    ASSERT_TRUE(scene.Audio().IsPlayingSound("Skid"));
    ASSERT_NE(scene.Audio().GlobalPitch(), 1);
    // The crash changes the car's parent, and its place in the world must not jump when that
    // happens. The position also serves below as the start of the wreck's ride.
    Vector3 position = scene.CarTransform().Position();
    Quaternion rotation = scene.CarTransform().Rotation();

    car.Crash();
    const char* label = autopilot ? "autopilot" : "player";
    EXPECT_TRUE(car.IsDead()) << label;
    EXPECT_FALSE(scene.Audio().IsPlayingSound("Skid")) << label;
    for (const auto* wheels : {&car.FrontWheelsSmoke(), &car.BackWheelsSmoke()}) {
      for (const auto& wheel : *wheels) EXPECT_FALSE(wheel->EmissionEnabled()) << label;
    }
    EXPECT_EQ(scene.Audio().TimesPlayed("Crash"), 1) << label;
    EXPECT_FALSE(scene.Audio().IsPlayingSound("Engine")) << label;
    // With the constraints gone, the wreck can leave the line x = 0 and follow the platform round.
    EXPECT_EQ(scene.Body().Constraints(), engine::RigidbodyConstraints::None) << label;
    for (const auto& exhaust : car.exhausts) EXPECT_TRUE(exhaust->IsStopped()) << label;
    EXPECT_TRUE(car.smoke->IsPlaying()) << label;
    EXPECT_EQ(scene.CarTransform().Parent(), &scene.Platform().Transform()) << label;
    EXPECT_NEAR(Vector3::Distance(scene.CarTransform().Position(), position), 0, 1e-6f) << label;
    EXPECT_NEAR(Quaternion::Angle(scene.CarTransform().Rotation(), rotation), 0, 0.01f) << label;
    EXPECT_FLOAT_EQ(scene.Platform().Speed(), 10) << label;
    EXPECT_FLOAT_EQ(scene.Audio().GlobalPitch(), 1) << label;
    // A crash under the autopilot stops the car in the same way but does not count as a game over.
    EXPECT_EQ(scene.Hud().GamesOver(), autopilot ? 0 : 1) << label;

    // A wreck cannot be steered, and it turns with the platform.
    Vector3 velocity = scene.Body().Velocity();
    car.Turn(1);
    EXPECT_FLOAT_EQ(car.SteerVal(), 0) << label;
    EXPECT_EQ(scene.Body().Velocity(), velocity) << label;
    Quaternion platformBefore = scene.Platform().Transform().Rotation();
    scene.game.RunFrames(60);
    // The platform's rotation since the crash, taken as new times inverse of old. Applied to the
    // crash position, it gives the place where a wreck fixed to the platform would be now.
    Quaternion turn = scene.Platform().Transform().Rotation() * Quaternion::Inverse(platformBefore);
    Vector3 carried = turn * position;
    Vector3 now = scene.CarTransform().Position();
    // Height is left out of both points, so only the ride round the axis is compared, to within 5
    // mm.
    EXPECT_NEAR(Vector3::Distance({now.x, 0, now.z}, {carried.x, 0, carried.z}), 0, 0.005f)
        << label << ": a second later";
  }
}

TEST(Player, ResetPutsTheCarOnTheStartLine) {
  // Reset has to work from both states: a wreck that hangs under the platform, and a car that is
  // still driving but off its line.
  for (bool crashed : {true, false}) {
    Scene scene;
    scene.BeginRun();
    Player& car = scene.Car();
    engine::Transform& transform = scene.CarTransform();
    if (crashed) {
      car.Crash();
      scene.game.RunFrames(60);
      // Without smoke particles in the air, finding none after the reset would prove nothing.
      ASSERT_GT(car.smoke->ParticleCount(), 0);
    } else {
      scene.Hold(engine::KeyCode::RightArrow, true);
      scene.game.RunFrames(6);
      scene.Hold(engine::KeyCode::RightArrow, false);
      scene.game.RunFrames(30);
      // The car must have left the start radius of 0.55 by more than 5 mm, or its return there
      // would not show.
      ASSERT_GT(Radius(transform.Position()), 0.555f);
    }
    // The engine sound is stopped by hand so that the uncrashed case also shows Reset starting it
    // again.
    scene.Audio().StopSound("Engine");
    scene.Platform().speed = 150;  // the smoke is sized for it

    car.Reset();
    const char* label = crashed ? "after a crash" : "during a run";
    EXPECT_FALSE(car.IsDead()) << label;
    // The freeze that the crash lifted has to return, as it is what keeps a driving car on x = 0.
    EXPECT_EQ(scene.Body().Constraints(), engine::RigidbodyConstraints::FreezePositionX) << label;
    for (const auto& exhaust : car.exhausts) EXPECT_TRUE(exhaust->IsPlaying()) << label;
    EXPECT_TRUE(car.smoke->IsStopped()) << label;
    EXPECT_EQ(car.smoke->ParticleCount(), 0) << label;
    EXPECT_FLOAT_EQ(car.exhausts[0]->StartSize(), 0.006f) << label;
    EXPECT_EQ(transform.Parent(), nullptr) << label;
    // The gate's radius, at the height where the car's box touches the platform.
    EXPECT_NEAR(Vector3::Distance(transform.Position(), {0, 0.02f, -0.55f}), 0, 1e-5f) << label;
    // Crashed or not, the heading it started with: every run begins the same way.
    EXPECT_NEAR(Quaternion::Angle(transform.Rotation(), Quaternion::Euler(0, 90, 0)), 0, 0.01f)
        << label;
    EXPECT_EQ(car.SteerVal(), 0) << label;
    EXPECT_TRUE(scene.Audio().IsPlayingSound("Engine")) << label;
    EXPECT_TRUE(scene.Audio().Sounds().at("Engine").loop) << label;

    // And it drives again: it settles on the platform where it was put.
    scene.game.RunFrames(120);
    Vector3 p = transform.Position();
    EXPECT_FALSE(car.IsDead()) << label;
    EXPECT_EQ(p.x, 0) << label;
    EXPECT_NEAR(p.y, 0.021f, 0.0015f) << label;
    EXPECT_NEAR(Radius(p), 0.55f, 0.001f) << label;
  }
}

// ---- contacts --------------------------------------------------------------------------------

TEST(Player, ObstaclesCrashItMetalRingsAndAWreckHearsNothing) {
  // The tag decides the outcome, not the object: a cone and a barrel both crash the car when
  // tagged as obstacles, and an untagged cone does nothing. In the rows with a wreck, the one
  // crash counted is the one made beforehand.
  struct Case {
    const char* object;
    const char* tag;
    bool crashedBefore;
    bool dead;
    int crashes, metalHits;
  } cases[] = {
      {"Cone", "Obstacle", false, true, 1, 0},   {"Barrel", "MetalMade", false, false, 0, 1},
      {"Barrel", "Obstacle", false, true, 1, 0}, {"Cone", "Untagged", false, false, 0, 0},
      {"Cone", "Obstacle", true, true, 1, 0},    {"Barrel", "MetalMade", true, true, 1, 0},
  };
  for (const auto& c : cases) {
    Scene scene;
    scene.BeginRun();
    if (c.crashedBefore) scene.Car().Crash();
    engine::GameObject& object = scene.game.Get(std::string("/Base/Platform/") + c.object);
    object.SetTag(c.tag);
    PlaceAtNose(scene, object);
    scene.game.RunFrames(10);
    std::string label =
        std::string(c.object) + " tagged " + c.tag + (c.crashedBefore ? " meeting a wreck" : "");
    // Shows that the two really touched. Without it, the rows that expect no sound and no crash
    // would also pass if the object had missed the car.
    ASSERT_FALSE(object.RequireComponent<engine::Rigidbody>().IsKinematic())
        << label << ": the contact knocks it loose";
    EXPECT_EQ(scene.Car().IsDead(), c.dead) << label;
    EXPECT_EQ(scene.Audio().TimesPlayed("Crash"), c.crashes) << label;
    EXPECT_EQ(scene.Audio().TimesPlayed("MetalHit"), c.metalHits) << label;
  }
}

TEST(Player, CheckpointsScoreOnlyUnderThePlayer) {
  // A gate adds 5 to the speed, up to 150, so 149 gains only 1. The ticket goes by the speed after
  // that step, which is why 45 scores and 30 does not. The exhaust sizes fit 0.00004 per unit of
  // speed with a floor of 0.002: 55 gives 0.0022 and 150 gives 0.006, while 35 stays at the floor.
  struct Case {
    const char* label;
    bool autopilot, crashed;
    float speedBefore, speedAfter;
    int tickets;
    float exhaustSize;
  } cases[] = {
      {"a run", false, false, 50, 55, 1, 0.0022f},
      {"a fast run", false, false, 149, 150, 1, 0.006f},
      {"60 mph only after the step", false, false, 45, 50, 1, 0.002f},
      {"below 60 mph", false, false, 30, 35, 0, 0.002f},
      {"the autopilot", true, false, 50, 50, 0, 0.002f},
      {"a wreck", false, true, 10, 10, 0, 0.002f},
  };
  for (const auto& c : cases) {
    Scene scene;
    scene.BeginRun();
    scene.Steer().SetAiEnabled(c.autopilot);
    engine::GameObject& gate = scene.game.Get("/Base/Platform/Gate1");
    if (c.crashed) {
      // The wreck rides the platform: the gate is brought to it instead.
      scene.Car().Crash();
      Vector3 p = scene.CarTransform().Position();
      gate.Transform().SetPosition({p.x, 0, p.z});
    }
    scene.Platform().speed = c.speedBefore;
    // At 30 degrees per second the platform takes 0.75 s to bring the gate to the car.
    for (int i = 0; i < 75 && scene.Platform().Speed() == c.speedBefore; ++i) {
      scene.game.RunFrames(1);
    }
    EXPECT_FLOAT_EQ(scene.Platform().Speed(), c.speedAfter) << c.label;
    EXPECT_EQ(scene.Hud().Score(), c.tickets) << c.label;
    EXPECT_EQ(scene.Audio().TimesPlayed("Shutter"), c.tickets) << c.label;
    EXPECT_NEAR(scene.Car().exhausts[0]->StartSize(), c.exhaustSize, 1e-6f) << c.label;
    engine::Transform& radar = *gate.Transform().Find("Radar");
    EXPECT_EQ(radar.Find("Flash")->GameObject().ActiveSelf(), c.tickets > 0) << c.label;
    // Without a ticket the flash stays off, so its texts and animation are checked only for the
    // rows that score.
    if (c.tickets == 0) continue;
    auto text = [&](const char* path) {
      return radar.Find(path)->GameObject().RequireComponent<engine::TextMesh>().Text();
    };
    EXPECT_EQ(text("Flash/Ui/Tickets/Score"), "1") << c.label;
    // The platform's speed has already been raised by now, so the sign must show the speed after
    // the gate and not the one the car arrived with.
    EXPECT_EQ(text("Flash/Ui/Speed"), "speed: " + std::to_string(scene.Platform().Mph()) + " mph")
        << c.label;
    EXPECT_EQ(radar.GameObject().RequireComponent<engine::Animator>().CurrentStateName(), "Flash")
        << c.label;
  }
}

}  // namespace
}  // namespace whirlix
