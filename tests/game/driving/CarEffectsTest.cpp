// The car's smoke, skid and their sizes, on the Roadster of the fixture track.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/particles/ParticleSystem.h"
#include "engine/physics/Rigidbody.h"
#include "game/app/Global.h"
#include "game/audio/AudioMgr.h"
#include "game/driving/PlatformRotation.h"
#include "game/driving/Player.h"
#include "game/driving/Steering.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

using engine::Particle;
using engine::ParticleSystem;
using engine::Quaternion;
using engine::Vector3;

// The fixture track after the car's first frame, with a run begun under the player's hands.
struct Driving {
  testing::TestEngine game{{testing::TestData("game-driving")}};
  Driving() {
    game.engine.LoadSceneNow("Track");
    // Runs the start-up before anything is changed, as the resets below need the finished car and
    // platform.
    game.RunFrames(2);
    // With the AI left on, it could steer the car and spoil tests that count on the player's input
    // alone.
    game.Get("/Steering").RequireComponent<Steering>().SetAiEnabled(false);
    Platform().Reset();
    Car().Reset();
  }
  Player& Car() { return *game.Get("/Global").RequireComponent<Global>().Player(); }
  PlatformRotation& Platform() {
    return game.Get("/Base/Platform").RequireComponent<PlatformRotation>();
  }
  AudioMgr& Audio() { return *game.Get("/Global").RequireComponent<Global>().AudioMgr(); }
  // Front wheels come first, then back ones. The pointers are borrowed from the car and are good
  // while it exists.
  std::vector<ParticleSystem*> Wheels() {
    std::vector<ParticleSystem*> all;
    for (const auto& wheel : Car().FrontWheelsSmoke()) all.push_back(wheel.Get());
    for (const auto& wheel : Car().BackWheelsSmoke()) all.push_back(wheel.Get());
    return all;
  }
};

// Still particles with a long life, at the given places.
std::vector<Particle> StillParticles(const std::vector<Vector3>& places) {
  std::vector<Particle> particles;
  for (Vector3 place : places) {
    Particle particle;
    particle.position = place;
    // Both lifetimes are set, so the particles count as newly born and outlast the few frames a
    // test runs.
    particle.startLifetime = particle.remainingLifetime = 10;
    particles.push_back(particle);
  }
  return particles;
}

std::vector<Particle> Live(const ParticleSystem& system) {
  // The buffer must be sized first, because GetParticles fills the room it's given.
  std::vector<Particle> particles(static_cast<std::size_t>(system.ParticleCount()));
  system.GetParticles(particles);
  return particles;
}

// The platform's world turn over `frames` frames.
Quaternion PlatformTurn(Driving& run, int frames) {
  Quaternion before = run.Platform().Transform().Rotation();
  run.game.RunFrames(frames);
  // The inverse stands on the right, so the result is a turn in world space: applied to the old
  // rotation it gives the new one. It can therefore be applied directly to the particles'
  // positions.
  return run.Platform().Transform().Rotation() * Quaternion::Inverse(before);
}

TEST(CarEffects, SmokeRidesExactlyThePlatformsTurnOfTheFrame) {
  enum class Smoke { Exhaust, FrontWheel, BackWheel };
  struct Case {
    Smoke smoke;
    float speed, frame;
  } cases[] = {{Smoke::Exhaust, 50, 1.0f / 60},
               {Smoke::FrontWheel, 150, 0.05f},
               {Smoke::BackWheel, 80, 0.1f}};
  // The centre, a point at distance 1, and one beside the car.
  const std::vector<Vector3> places = {{0, 0.1f, 0}, {1, 0, 0}, {0.1f, 0.02f, -0.6f}};
  // Each case uses its own scene, so smoke and speed from one can't reach the next. The turns come
  // to about 0.83, 7.5 and 8 degrees.
  for (auto [smoke, speed, frame] : cases) {
    Driving run;
    ParticleSystem& system = smoke == Smoke::Exhaust      ? *run.Car().exhausts[0]
                             : smoke == Smoke::FrontWheel ? *run.Car().FrontWheelsSmoke()[1]
                                                          : *run.Car().BackWheelsSmoke()[0];
    run.Platform().speed = speed;
    run.game.SetFrameDuration(frame);
    system.SetParticles(StillParticles(places));
    Quaternion turn = PlatformTurn(run, 1);
    std::vector<Particle> after = Live(system);
    // At least as many, not exactly: a playing system may emit particles of its own during the
    // frame. The placed ones are expected first and in their old order.
    ASSERT_GE(after.size(), places.size()) << "speed " << speed;
    for (std::size_t i = 0; i < places.size(); ++i) {
      EXPECT_NEAR(Vector3::Distance(after[i].position, turn * places[i]), 0, 1e-5f)
          << "speed " << speed << ", particle " << i;
    }
    // Guards the check above, which a platform standing still would also pass. The angle must be
    // speed times frame time.
    EXPECT_NEAR(Quaternion::Angle(turn, Quaternion::Identity()), speed * frame, 1e-3f);
  }
}

TEST(CarEffects, CrashSmokeRidesAlongEvenOnAWreckAndKeepsTheFirst32) {
  for (bool crashed : {false, true}) {
    Driving run;
    ParticleSystem& smoke = *run.Car().smoke;
    if (crashed) {
      run.Car().Crash();
      smoke.Stop();  // alive by its particles alone
    }
    std::vector<Vector3> places;
    // Each particle gets its own x, so a dropped or reordered one would show up as a wrong
    // position.
    for (int i = 0; i < 40; ++i) places.push_back({0.01f * i, 0.05f, -0.5f});
    smoke.SetParticles(StillParticles(places));
    ASSERT_EQ(smoke.ParticleCount(), 40);
    Quaternion turn = PlatformTurn(run, 1);
    std::vector<Particle> after = Live(smoke);
    const char* label = crashed ? "wreck" : "running";
    // Forty go in and just the first TempParticleCount remain after the frame; the rest are
    // discarded rather than left behind unmoved.
    ASSERT_EQ(after.size(), static_cast<std::size_t>(Player::TempParticleCount)) << label;
    for (std::size_t i = 0; i < after.size(); ++i) {
      EXPECT_NEAR(Vector3::Distance(after[i].position, turn * places[i]), 0, 1e-5f)
          << label << ", particle " << i;
    }
  }
}

// Values run in a straight line between the speeds 50 and 150 and are held at the ends beyond
// them, so 20 gives the same as 50 and 400 the same as 150. At 100 the exhaust size is halfway:
// (0.002 + 0.006) / 2 = 0.004.
TEST(CarEffects, SizesAndLifetimesFollowTheSpeed) {
  struct Case {
    float speed;
    float exhaust, front, frontLife, back, backLife;
  } cases[] = {
      {50, 0.002f, 0.002f, 0.2f, 0.003f, 0.25f},   {150, 0.006f, 0.004f, 0.5f, 0.01f, 0.75f},
      {20, 0.002f, 0.002f, 0.2f, 0.003f, 0.25f},   {400, 0.006f, 0.004f, 0.5f, 0.01f, 0.75f},
      {100, 0.004f, 0.003f, 0.35f, 0.0065f, 0.5f},
  };
  Driving run;
  Player& car = run.Car();
  for (const auto& c : cases) {
    // The speed is set and the method called with no frame between, so the sizes come from this
    // call alone.
    run.Platform().speed = c.speed;
    car.ResizeParticlesBasedOnSpeed();
    EXPECT_FLOAT_EQ(car.exhausts[0]->StartSize(), c.exhaust) << "speed " << c.speed;
    for (const auto& wheel : car.FrontWheelsSmoke()) {
      EXPECT_FLOAT_EQ(wheel->StartSize(), c.front) << "speed " << c.speed;
      EXPECT_FLOAT_EQ(wheel->StartLifetime(), c.frontLife) << "speed " << c.speed;
    }
    for (const auto& wheel : car.BackWheelsSmoke()) {
      EXPECT_FLOAT_EQ(wheel->StartSize(), c.back) << "speed " << c.speed;
      EXPECT_FLOAT_EQ(wheel->StartLifetime(), c.backLife) << "speed " << c.speed;
    }
  }
}

TEST(CarEffects, TireSkidSwitchesTheSmokeAndTheSound) {
  // Calls one after the other on all four wheels, with no frame between.
  struct Step {
    bool enable;
    float volume;
    bool playing, emitting, skidSound;
    int skidsPlayed;
    float skidVolume;
  } steps[] = {
      {false, 0.3f, false, true, false, 0, 1},  // no skid yet: nothing changes
      {true, 0.5f, true, true, true, 1, 0.3f}, {true, 2.5f, true, true, true, 1, 1},
      {false, 0, true, false, false, 1, 1},    {false, 0, true, false, false, 1, 1},
      {true, 1, true, true, true, 2, 0.6f},
  };
  Driving run;
  Player& car = run.Car();
  int index = 0;
  for (const auto& step : steps) {
    // Two calls make one step, yet the sound is started once: the second call finds it already
    // playing.
    car.TireSkid(step.enable, step.volume, car.FrontWheelsSmoke());
    car.TireSkid(step.enable, step.volume, car.BackWheelsSmoke());
    for (ParticleSystem* wheel : run.Wheels()) {
      EXPECT_EQ(wheel->IsPlaying(), step.playing) << "step " << index;
      EXPECT_EQ(wheel->EmissionEnabled(), step.emitting) << "step " << index;
    }
    EXPECT_EQ(run.Audio().IsPlayingSound("Skid"), step.skidSound) << "step " << index;
    EXPECT_EQ(run.Audio().TimesPlayed("Skid"), step.skidsPlayed) << "step " << index;
    // Until a skid has been played there's no volume of one to compare.
    if (step.skidsPlayed > 0) {
      EXPECT_FLOAT_EQ(run.Audio().Sounds().at("Skid").volume, step.skidVolume) << "step " << index;
    }
    ++index;
  }
}

TEST(CarEffects, HardSteeringSkidsOnlyAboveTheStartingSpeed) {
  // The first is the starting speed, where the same steering must stay silent; the second is well
  // above it.
  for (float speed : {50.0f, 150.0f}) {
    Driving run;
    // An empty road: the gate's posts would stop the slide.
    for (engine::GameObject* post : run.game.World().FindGameObjectsWithTag("Obstacle")) post->SetActive(false);
    run.Platform().speed = speed;
    run.game.engine.Input().SetKey(engine::KeyCode::RightArrow, true);
    bool skidded = false;
    for (int frame = 0; frame < 14; ++frame) {
      run.game.RunFrames(1);
      float u = run.Car().GameObject().RequireComponent<engine::Rigidbody>().Velocity().Magnitude();
      bool skid = run.Audio().IsPlayingSound("Skid");
      // The volume and smoke checks below apply to frames with a skid, as the slide needs some
      // frames to build up.
      if (!skid) continue;
      skidded = true;
      // The car's own velocity is the volume handed to the skid, so the factor of 0.6 and the
      // limit of 1 appear here again.
      EXPECT_FLOAT_EQ(run.Audio().Sounds().at("Skid").volume, std::min(u * 0.6f, 1.0f));
      // The smoke starts with the sound, on every wheel.
      for (ParticleSystem* wheel : run.Wheels()) {
        EXPECT_TRUE(wheel->IsPlaying() && wheel->EmissionEnabled()) << "frame " << frame;
      }
    }
    run.game.engine.Input().SetKey(engine::KeyCode::RightArrow, false);
    EXPECT_EQ(skidded, speed > 50) << "speed " << speed;
    int smoke = 0;
    for (ParticleSystem* wheel : run.Wheels()) smoke += wheel->ParticleCount();
    EXPECT_EQ(smoke > 0, speed > 50) << "speed " << speed;
    // Let go, the car stops sliding and the skid ends.
    run.game.RunFrames(30);
    EXPECT_FALSE(run.Audio().IsPlayingSound("Skid")) << "speed " << speed;
    for (ParticleSystem* wheel : run.Wheels()) {
      // Either one being false is enough, because a wheel that has skidded goes on playing with
      // its emission off.
      EXPECT_FALSE(wheel->IsPlaying() && wheel->EmissionEnabled()) << "speed " << speed;
    }
    // Rules out a crash as the reason for the silence.
    EXPECT_FALSE(run.Car().IsDead()) << "speed " << speed;
  }
}

}  // namespace
}  // namespace whirlix
