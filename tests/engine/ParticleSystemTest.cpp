// Particle systems: emission by rate, lifetimes, playing and stopping, reading and writing the
// live particles, world-space motion, the storage cap and determinism. Frames are 1/60 s.

#include "engine/particles/ParticleSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/math/Quaternion.h"
#include "support/TestEngine.h"

namespace whirlix::enginetest {
namespace {

using engine::Color;
using engine::Particle;
using engine::ParticleSystem;
using engine::Quaternion;
using engine::Vector3;

// Drives a ParticleSystem inside an engine with no platform and checks what it reports against
// figures worked out by hand. A test builds a Rig, adds a system, sets its fields before the first
// frame, then runs whole frames or calls Emit between them. Live reads the particles back oldest
// first, so an index names the same particle across reads until an older one dies. Case tables
// build a fresh Rig per row, which keeps one row's particles and clock out of the next. Where the
// lifetime is longer than the run, the live count equals the number emitted.
constexpr float Dt = engine::Time::HeadlessDeltaTime;

engine::EngineSettings SettingsIn(const testing::TempDir& dir) {
  engine::EngineSettings settings;
  settings.dataDir = dir.Path();
  return settings;
}

// A plain engine with no platform, so every frame lasts 1/60 s.
struct Rig {
  // Must stay declared before the engine: members are built in order, so SettingsIn needs a
  // finished directory, and they are destroyed in reverse, so the directory outlives the engine
  // using it.
  testing::TempDir dir;
  engine::Engine engine{SettingsIn(dir)};

  // A system on a new object; `configure` runs right after it wakes, before its first frame.
  ParticleSystem& Add(const std::string& name,
                      const std::function<void(ParticleSystem&)>& configure = {}) {
    // The component has already woken when `configure` runs, so `configure` can't affect the
    // waking itself. Setting playOnAwake there still works, because the system acts on it only
    // later, as PlayOnAwakeUnlessPlayOrStopCameFirst checks.
    auto& ps = engine.World().CreateObject(name).AddComponent<ParticleSystem>();
    if (configure) configure(ps);
    return ps;
  }
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) engine.RunFrame();
  }
};

// Returns copies, so later frames don't change a list already taken. The buffer has eight slots
// more than the reported count: if GetParticles wrote more than ParticleCount admits, the returned
// size would show it instead of being cut off.
std::vector<Particle> Live(const ParticleSystem& ps) {
  std::vector<Particle> out(ps.ParticleCount() + 8);
  out.resize(ps.GetParticles(out));
  return out;
}

// Compares floats exactly, which suits values that were copied or computed by identical steps.
// Values that went through different arithmetic need EXPECT_NEAR instead.
void ExpectSame(const Particle& a, const Particle& b, const std::string& what) {
  EXPECT_EQ(a.position, b.position) << what;
  EXPECT_EQ(a.velocity, b.velocity) << what;
  EXPECT_EQ(a.startSize, b.startSize) << what;
  EXPECT_EQ(a.size, b.size) << what;
  EXPECT_EQ(a.startLifetime, b.startLifetime) << what;
  EXPECT_EQ(a.remainingLifetime, b.remainingLifetime) << what;
  EXPECT_EQ(a.color, b.color) << what;
}

// A still system that only emits when told to.
void Manual(ParticleSystem& ps) {
  // Without this the default rate would add its own particles (SameSeedSameParticles sees 10 in 60
  // frames) and upset the exact counts of tests that use Emit. It has to be set before the first
  // frame.
  ps.playOnAwake = false;
}

TEST(ParticleSystemTest, EmitsByRateWithinItsRunAndCap) {
  struct Case {
    const char* name;
    float rate;
    int maxParticles;
    bool looping;
    float duration;
    int frames;
    int expected;
    // Also gives the expected IsStopped, which must be the exact opposite of IsPlaying.
    bool playingAfter;
    float frameSeconds = 0;  // 0: the plain engine's 1/60 s
  };
  // Expected counts are rate x time, rounded down and then capped: 10/s for 10 frames is 1.67, so
  // 1. A non-looping run emits only for the part of a frame it covers: 0.025 s at 600/s gives 10
  // in the first frame and 5 in the remaining 1/120 s, 15 in all. The looping row gets 60 from a
  // 0.5 s duration because the run starts over.
  const Case cases[] = {
      {"a sixth of a second at 10/s", 10, 100, true, 5, 10, 1, true},
      {"one frame short of a second", 10, 100, true, 5, 59, 9, true},
      {"one second at 10/s", 10, 100, true, 5, 60, 10, true},
      {"several per frame", 600, 100, true, 5, 3, 30, true},
      {"capped", 600, 25, true, 5, 60, 25, true},
      {"no rate", 0, 100, true, 5, 60, 0, true},
      {"looping runs past its duration", 60, 100, true, 0.5f, 60, 60, true},
      {"non-looping before its end", 60, 100, false, 0.5f, 29, 29, true},
      {"non-looping after its end", 60, 100, false, 0.5f, 60, 30, false},
      {"non-looping ending inside a frame", 600, 100, false, 0.025f, 3, 15, false},
      // 0.08f is a little under 0.08, yet a frame of it still brings its 8 particles.
      {"frames of 0.08 s at 100/s", 100, 100, true, 5, 4, 32, true, 0.08f},
  };
  for (const Case& c : cases) {
    Rig rig;
    auto& ps = rig.Add("Smoke", [&](ParticleSystem& p) {
      p.emissionRate = c.rate;
      p.maxParticles = c.maxParticles;
      p.looping = c.looping;
      p.duration = c.duration;
      // Longer than any row runs, so no particle expires and the count is the total emitted.
      p.startLifetime = 10;
    });
    // The platform is swapped before the first frame, so every frame of the row has the same
    // length.
    if (c.frameSeconds > 0) {
      rig.engine.SetPlatform(std::make_unique<testing::StepPlatform>(c.frameSeconds));
    }
    rig.Run(c.frames);
    EXPECT_EQ(ps.ParticleCount(), c.expected) << c.name;
    EXPECT_EQ(ps.IsPlaying(), c.playingAfter) << c.name;
    EXPECT_EQ(ps.IsStopped(), !c.playingAfter) << c.name;
    // Alive means playing or still holding particles. The "no rate" row is alive with none because
    // it plays; the ended non-looping rows are alive because their particles remain.
    EXPECT_EQ(ps.IsAlive(), c.playingAfter || c.expected > 0) << c.name;
  }
}

// Emit is called between frames, so the very next frame already ages the particles. A lifetime of
// 0.1 s is six frames: after five, one frame's worth is left, and the sixth must remove them even
// if repeated float subtraction leaves a tiny remainder.
TEST(ParticleSystemTest, ParticlesLiveExactlyTheirLifetime) {
  struct Case {
    float lifetime;
    int framesToExpire;
  };
  const Case cases[] = {{1.0f / 60, 1}, {0.1f, 6}, {0.5f, 30}, {1, 60}};
  for (const Case& c : cases) {
    Rig rig;
    auto& ps = rig.Add("Smoke", [&](ParticleSystem& p) {
      Manual(p);
      p.startLifetime = c.lifetime;
    });
    ps.Emit(3);
    // Runs no frames at all for the 1/60 s row, which therefore checks particles fresh from Emit.
    rig.Run(c.framesToExpire - 1);
    // An assertion, not an expectation, because the next lines index the list and an empty one
    // would be read out of bounds.
    ASSERT_EQ(ps.ParticleCount(), 3) << "lifetime " << c.lifetime;
    EXPECT_NEAR(Live(ps)[0].remainingLifetime, Dt, 1e-5f) << "lifetime " << c.lifetime;
    EXPECT_EQ(Live(ps)[0].startLifetime, c.lifetime);
    rig.Run(1);
    EXPECT_EQ(ps.ParticleCount(), 0) << "lifetime " << c.lifetime;
    EXPECT_FALSE(ps.IsAlive());
  }
}

TEST(ParticleSystemTest, StopLetsLiveParticlesLiveOut) {
  Rig rig;
  auto& ps = rig.Add("Smoke", [](ParticleSystem& p) {
    p.emissionRate = 30;
    p.startLifetime = 0.5f;
  });
  // Frames are numbered from 0, so these are frames 0 to 8. A particle isn't aged in the frame
  // that emits it: 0.5 s is 30 frames, and the one from frame 1 lasts until frame 31.
  rig.Run(9);  // half a particle a frame: frames 1, 3, 5 and 7 emit, half of one is owed
  ASSERT_EQ(ps.ParticleCount(), 4);
  ps.Stop();
  EXPECT_FALSE(ps.IsPlaying());
  EXPECT_TRUE(ps.IsStopped());
  EXPECT_TRUE(ps.IsAlive());

  rig.Run(22);  // the one from frame 1 runs out in frame 31
  EXPECT_EQ(ps.ParticleCount(), 4) << "nothing new, nothing gone early";
  rig.Run(1);
  EXPECT_EQ(ps.ParticleCount(), 3);
  // Frames 32 to 36. The particles from frames 3 and 5 expire in 33 and 35, leaving the one from
  // frame 7, which goes in frame 37.
  rig.Run(5);
  EXPECT_EQ(ps.ParticleCount(), 1);
  EXPECT_TRUE(ps.IsAlive());
  rig.Run(1);
  EXPECT_EQ(ps.ParticleCount(), 0);
  EXPECT_FALSE(ps.IsAlive());

  ps.Play();
  EXPECT_TRUE(ps.IsPlaying());
  // The stopped run had half a particle owed. Had Play kept it, this frame's half would complete
  // one and the count would be 1.
  rig.Run(1);
  EXPECT_EQ(ps.ParticleCount(), 0) << "a new run owes nothing from the last";
  rig.Run(1);
  EXPECT_EQ(ps.ParticleCount(), 1);
}

// The run lasts 15 frames at one particle each. A Play that restarted it at frame 10 would leave
// 20 particles and a system still playing after frame 20, instead of 15 and stopped. The later
// Play adds a full run of 15 to those still alive.
TEST(ParticleSystemTest, PlayWhilePlayingCarriesOnAndPlayAfterTheEndStartsANewRun) {
  Rig rig;
  auto& ps = rig.Add("Burst", [](ParticleSystem& p) {
    p.emissionRate = 60;
    p.looping = false;
    p.duration = 0.25f;
    p.startLifetime = 10;
  });
  rig.Run(10);
  ps.Play();
  rig.Run(10);
  ASSERT_EQ(ps.ParticleCount(), 15);
  ASSERT_TRUE(ps.IsStopped());
  ps.Play();
  rig.Run(20);
  EXPECT_EQ(ps.ParticleCount(), 30);
  EXPECT_TRUE(ps.IsStopped());
}

TEST(ParticleSystemTest, PlayOnAwakeUnlessPlayOrStopCameFirst) {
  struct Case {
    const char* name;
    bool playOnAwake;
    std::function<void(ParticleSystem&)> beforeFirstFrame;
    bool playing;
  };
  // The last row matters most: Stop before the first frame must cancel the pending play on awake,
  // not merely find nothing to stop.
  const Case cases[] = {
      {"plays on awake", true, [](ParticleSystem&) {}, true},
      {"waits for Play", false, [](ParticleSystem&) {}, false},
      {"played by hand", false, [](ParticleSystem& p) { p.Play(); }, true},
      {"stopped before its first frame", true, [](ParticleSystem& p) { p.Stop(); }, false},
  };
  for (const Case& c : cases) {
    Rig rig;
    auto& ps = rig.Add("Smoke", [&](ParticleSystem& p) {
      p.playOnAwake = c.playOnAwake;
      p.emissionRate = 60;
    });
    // Called after `configure` and before any frame, the only window in which it can compete with
    // playOnAwake.
    c.beforeFirstFrame(ps);
    rig.Run(30);
    EXPECT_EQ(ps.IsPlaying(), c.playing) << c.name;
    EXPECT_EQ(ps.ParticleCount(), c.playing ? 30 : 0) << c.name;
  }
}

TEST(ParticleSystemTest, ClearRemovesLiveParticlesAndKeepsPlaying) {
  Rig rig;
  auto& ps = rig.Add("Smoke", [](ParticleSystem& p) { p.emissionRate = 60; });
  rig.Run(10);
  ps.Clear();
  EXPECT_EQ(ps.ParticleCount(), 0);
  EXPECT_TRUE(ps.IsPlaying());
  EXPECT_TRUE(ps.IsAlive());
  // One frame at 60/s brings one particle: clearing doesn't make the system refill what was
  // removed.
  rig.Run(1);
  EXPECT_EQ(ps.ParticleCount(), 1);
}

TEST(ParticleSystemTest, EmissionOffKeepsPlayingAndSimulating) {
  Rig rig;
  auto& ps = rig.Add("Smoke", [](ParticleSystem& p) {
    p.emissionRate = 30;
    p.startLifetime = 10;
    p.spreadAngle = 0;
    p.startSpeed = 1;
  });
  // At half a particle a frame, ten frames emit exactly five and leave nothing owed, so the counts
  // after switching back on start from zero.
  rig.Run(10);
  ASSERT_EQ(ps.ParticleCount(), 5);
  const Particle before = Live(ps)[0];

  ps.SetEmissionEnabled(false);
  EXPECT_FALSE(ps.EmissionEnabled());
  rig.Run(30);
  EXPECT_EQ(ps.ParticleCount(), 5);
  EXPECT_TRUE(ps.IsPlaying());
  // Speed 1 straight along +z for 30 frames moves it half a unit, showing that switching emission
  // off doesn't freeze the particles.
  EXPECT_NEAR(Live(ps)[0].position.z, before.position.z + 30 * Dt, 1e-4f) << "still moving";
  EXPECT_NEAR(Live(ps)[0].remainingLifetime, before.remainingLifetime - 30 * Dt, 1e-4f);

  ps.SetEmissionEnabled(true);
  EXPECT_TRUE(ps.EmissionEnabled());
  // Half a second off at 30/s would have been 15 particles. None may be saved up, so the first
  // frame back only reaches half of one and the second emits it.
  rig.Run(1);
  EXPECT_EQ(ps.ParticleCount(), 5) << "no burst for the time it was off";
  rig.Run(1);
  EXPECT_EQ(ps.ParticleCount(), 6);
}

// A particle list with something distinct in every field.
std::vector<Particle> Made(int count) {
  std::vector<Particle> made;
  for (int i = 0; i < count; ++i) {
    // Whole numbers this small are exact as floats, so ExpectSame can compare them after a round
    // trip. A count of 0 never gets to the division by `count` below.
    float f = static_cast<float>(i);
    made.push_back({.position = {f, 1, 2},
                    .velocity = {0, f, 0},
                    .startSize = 1 + f,
                    .size = 2 + f,
                    .startLifetime = 5,
                    .remainingLifetime = 4,
                    .color = {0, 0, f / count, 1}});
  }
  return made;
}

TEST(ParticleSystemTest, GetParticlesCopiesTheOldestFirst) {
  Rig rig;
  auto& ps = rig.Add("Smoke", [](ParticleSystem& p) {
    p.emissionRate = 60;
    p.startLifetime = 10;
  });
  // One particle per frame gives each its own age, which is why the strict comparison of
  // neighbours below holds.
  rig.Run(50);
  const std::vector<Particle> all = Live(ps);
  ASSERT_EQ(all.size(), 50u);
  for (int i = 1; i < 50; ++i) {
    EXPECT_LT(all[i - 1].remainingLifetime, all[i].remainingLifetime) << "oldest first, at " << i;
  }
  std::array<Particle, 32> some;
  // A buffer smaller than the live count gets the oldest 32 and the return value says how many
  // were written; an empty one gets 0.
  ASSERT_EQ(ps.GetParticles(some), 32);
  for (int i = 0; i < 32; ++i) ExpectSame(some[i], all[i], "particle " + std::to_string(i));
  EXPECT_EQ(ps.GetParticles({}), 0);
}

// SetParticles replaces the whole population: the result is the given list cut to maxParticles,
// whatever was alive before. So 32 over 50 leaves 32, none over 50 clears the system, and 120 with
// a cap of 100 keeps the first 100.
TEST(ParticleSystemTest, SetParticlesLeavesExactlyThoseGiven) {
  struct Case {
    int live;
    int given;
    int maxParticles;
    int expected;
  };
  const Case cases[] = {
      {50, 32, 100, 32}, {50, 50, 100, 50}, {50, 0, 100, 0},
      {10, 32, 100, 32}, {0, 5, 100, 5},    {50, 120, 100, 100},
  };
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.given) + " given over " + std::to_string(c.live);
    Rig rig;
    auto& ps = rig.Add("Smoke", [&](ParticleSystem& p) {
      Manual(p);
      p.maxParticles = c.maxParticles;
    });
    ps.Emit(c.live);
    const std::vector<Particle> given = Made(c.given);
    ps.SetParticles(given);
    ASSERT_EQ(ps.ParticleCount(), c.expected) << name;
    const std::vector<Particle> after = Live(ps);
    for (int i = 0; i < c.expected; ++i)
      ExpectSame(after[i], given[i], name + ", particle " + std::to_string(i));
  }
}

TEST(ParticleSystemTest, ReadMoveAndWriteBackAFewOfMany) {
  Rig rig;
  auto& ps = rig.Add("Sparks", [](ParticleSystem& p) {
    Manual(p);
    p.startSpeed = 0;
  });
  ps.Emit(50);
  rig.Run(1);
  std::array<Particle, 32> buffer;
  const int read = ps.GetParticles(buffer);
  ASSERT_EQ(read, 32);
  for (int i = 0; i < read; ++i) buffer[i].position.y += 1 + i;
  // Passes only the part that was filled. The 18 particles that didn't fit in the buffer are
  // dropped by this write, which is how 50 become 32.
  ps.SetParticles(std::span(buffer).first(read));
  ASSERT_EQ(ps.ParticleCount(), 32);
  for (int i = 0; i < read; ++i) EXPECT_EQ(Live(ps)[i].position.y, 1.0f + i) << "particle " << i;

  rig.Run(1);  // the written particles carry on from where they were put
  EXPECT_EQ(ps.ParticleCount(), 32);
  EXPECT_EQ(Live(ps)[31].position.y, 32.0f);
  // Two frames off the default lifetime of 1 s: one before the read, one after the write. Writing
  // back keeps the age the particle had.
  EXPECT_NEAR(Live(ps)[31].remainingLifetime, 1 - 2 * Dt, 1e-5f);
}

TEST(ParticleSystemTest, StartSettingsApplyToNewParticlesOnly) {
  Rig rig;
  auto& ps = rig.Add("Smoke", Manual);
  ps.startColor = Color::Red();
  // Emit takes the start settings at the moment of the call, not at the next frame, so the changes
  // below must not reach this particle.
  ps.Emit(1);
  ps.SetStartSize(0.5f);
  ps.SetStartLifetime(3);
  ps.SetStartSpeed(2);
  ps.startColor = Color::Blue();
  EXPECT_EQ(ps.StartSize(), 0.5f);
  EXPECT_EQ(ps.StartLifetime(), 3.0f);
  EXPECT_EQ(ps.StartSpeed(), 2.0f);
  ps.Emit(1);
  rig.Run(1);

  const std::vector<Particle> live = Live(ps);
  ASSERT_EQ(live.size(), 2u);
  // Nothing was configured before the first Emit, so this and the checks after it pin the
  // defaults: size 0.01, lifetime 1 and speed 0.1. Speed is checked by magnitude because the
  // direction varies within the cone.
  EXPECT_EQ(live[0].startSize, 0.01f);
  EXPECT_EQ(live[0].size, 0.01f);
  EXPECT_EQ(live[0].startLifetime, 1.0f);
  EXPECT_NEAR(live[0].velocity.Magnitude(), 0.1f, 1e-5f);
  EXPECT_EQ(live[0].color, Color::Red());
  EXPECT_EQ(live[1].startSize, 0.5f);
  EXPECT_EQ(live[1].startLifetime, 3.0f);
  EXPECT_NEAR(live[1].remainingLifetime, 3 - Dt, 1e-5f);
  EXPECT_NEAR(live[1].velocity.Magnitude(), 2.0f, 1e-5f);
  EXPECT_EQ(live[1].color, Color::Blue());
}

TEST(ParticleSystemTest, ParticlesStayInWorldSpace) {
  Rig rig;
  auto& parent = rig.engine.World().CreateObject("Car");
  auto& exhaust = rig.engine.World().CreateObject("Exhaust", &parent.Transform());
  auto& ps = exhaust.AddComponent<ParticleSystem>();
  Manual(ps);
  ps.spreadAngle = 0;
  ps.startSpeed = 1;
  parent.Transform().SetPosition({1, 2, 3});
  // The object's world position is now (1, 3, 3): the parent's (1, 2, 3) plus the local (0, 1, 0).
  exhaust.Transform().SetLocalPosition({0, 1, 0});

  ps.Emit(1);
  parent.Transform().SetPosition({10, 0, 0});
  rig.Run(1);
  // Emitted after the frame, so it hasn't moved yet and its position can be compared exactly.
  ps.Emit(1);

  const std::vector<Particle> live = Live(ps);
  ASSERT_EQ(live.size(), 2u);
  EXPECT_LT(Vector3::Distance(live[0].position, {1, 3, 3 + Dt}), 1e-5f)
      << "left behind: " << live[0].position;
  EXPECT_EQ(live[1].position, (Vector3{10, 1, 0})) << "new ones start at the object";
}

TEST(ParticleSystemTest, ParticlesFlyAlongTheWorldForward) {
  struct Case {
    const char* name;
    Vector3 parentEuler;
    Vector3 childEuler;
    Vector3 expected;
  };
  // Unturned forward is +z. A yaw of 90 on the parent turns it to the right, and 90 more on the
  // child adds up to facing back, so the emitter must use its world rotation and not just its own
  // local one.
  const Case cases[] = {
      {"unturned", {}, {}, Vector3::Forward()},
      {"turned right", {0, 90, 0}, {}, Vector3::Right()},
      {"turned around in two halves", {0, 90, 0}, {0, 90, 0}, Vector3::Back()},
      {"nosed down", {}, {90, 0, 0}, Vector3::Down()},
  };
  for (const Case& c : cases) {
    Rig rig;
    auto& parent = rig.engine.World().CreateObject("Car");
    auto& child = rig.engine.World().CreateObject("Nozzle", &parent.Transform());
    parent.Transform().SetLocalEulerAngles(c.parentEuler);
    child.Transform().SetLocalEulerAngles(c.childEuler);
    auto& ps = child.AddComponent<ParticleSystem>();
    Manual(ps);
    ps.spreadAngle = 0;
    ps.startSpeed = 3;
    ps.Emit(1);
    EXPECT_LT(Vector3::Distance(Live(ps)[0].velocity, c.expected * 3), 1e-4f)
        << c.name << ": " << Live(ps)[0].velocity;
  }
}

TEST(ParticleSystemTest, DirectionsFillTheCone) {
  struct Case {
    float spread;
    float leastWidest;  // the widest direction reaches at least this far out
  };
  const Case cases[] = {{0, 0}, {15, 13}, {90, 80}};
  for (const Case& c : cases) {
    Rig rig;
    auto& ps = rig.Add("Dust", [&](ParticleSystem& p) {
      Manual(p);
      // Raised from the default cap of 100, which would cut the sample of 300 and make the side
      // counts below impossible to reach.
      p.maxParticles = 300;
      p.spreadAngle = c.spread;
      p.startSpeed = 2;
    });
    ps.Emit(300);
    float widest = 0;
    int left = 0, right = 0, up = 0, down = 0;
    for (const Particle& p : Live(ps)) {
      EXPECT_NEAR(p.velocity.Magnitude(), 2, 1e-4f);
      float angle = Vector3::Angle(Vector3::Forward(), p.velocity);
      EXPECT_LE(angle, c.spread + 0.05f) << "spread " << c.spread;
      widest = std::max(widest, angle);
      // The comparison adds 1 or 0. Directions within 1e-3 of the axis count for neither side.
      left += p.velocity.x < -1e-3f;
      right += p.velocity.x > 1e-3f;
      down += p.velocity.y < -1e-3f;
      up += p.velocity.y > 1e-3f;
    }
    EXPECT_GE(widest, c.leastWidest) << "spread " << c.spread;
    if (c.spread > 0) {
      // An even spread puts about 150 of the 300 on each side, so more than 100 leaves room for
      // chance while still catching a lopsided cone.
      for (int side : {left, right, up, down}) EXPECT_GT(side, 100) << "spread " << c.spread;
    }
  }
}

TEST(ParticleSystemTest, GravityAndSizeOverLifetime) {
  struct Case {
    float gravityModifier;
    float sizeOverLifetime;
    float expectedSize;  // half-way through life, from a start size of 2
  };
  // The size factor starts at 1 and ends at sizeOverLifetime, so half-way it is their average: for
  // 3 that is 2, and a start size of 2 becomes 4.
  const Case cases[] = {{0, 1, 2}, {1, 0, 1}, {2, 3, 4}, {-1, 0.5f, 1.5f}};
  for (const Case& c : cases) {
    Rig rig;
    auto& ps = rig.Add("Spray", [&](ParticleSystem& p) {
      Manual(p);
      p.startSpeed = 0;
      p.startSize = 2;
      p.startLifetime = 1;
      p.gravityModifier = c.gravityModifier;
      p.sizeOverLifetime = c.sizeOverLifetime;
    });
    ps.Emit(1);
    rig.Run(30);
    const Particle p = Live(ps)[0];
    const float g = ParticleSystem::Gravity.y * c.gravityModifier;
    EXPECT_NEAR(p.velocity.y, g * 30 * Dt, 1e-4f) << "modifier " << c.gravityModifier;
    // Velocity first, then position: sum of k * g * dt * dt for k = 1..30.
    EXPECT_NEAR(p.position.y, g * Dt * Dt * 465, 1e-4f) << "modifier " << c.gravityModifier;
    EXPECT_EQ(p.position.x, 0.0f);
    EXPECT_NEAR(p.size, c.expectedSize, 1e-4f) << "size over lifetime " << c.sizeOverLifetime;
    EXPECT_EQ(p.startSize, 2.0f);
  }
}

// The rate brings 100 particles a frame, the whole default cap, and they live 12 frames. The count
// can stay at 100 in the frame where a full batch expires only if the dead are removed before new
// ones are emitted.
TEST(ParticleSystemTest, StorageIsReservedOnceAndCapped) {
  Rig rig;
  auto& ps = rig.Add("Smoke", [](ParticleSystem& p) {
    p.emissionRate = 6000;
    p.startLifetime = 0.2f;
  });
  ASSERT_GE(ps.Capacity(), 100) << "reserved when it wakes";
  const int reserved = ps.Capacity();
  for (int frame = 0; frame < 120; ++frame) {
    rig.Run(1);
    ASSERT_EQ(ps.ParticleCount(), 100) << "frame " << frame;
    ASSERT_EQ(ps.Capacity(), reserved) << "frame " << frame;
  }
  ps.Emit(10);
  EXPECT_EQ(ps.ParticleCount(), 100);
  ps.SetParticles(Made(150));
  EXPECT_EQ(ps.ParticleCount(), 100);
  EXPECT_EQ(ps.Capacity(), reserved);
}

TEST(ParticleSystemTest, ChangingMaxParticlesKeepsTheOldest) {
  Rig rig;
  auto& ps = rig.Add("Smoke", [](ParticleSystem& p) {
    Manual(p);
    p.maxParticles = 20;
  });
  ps.Emit(25);
  ASSERT_EQ(ps.ParticleCount(), 20);
  const std::vector<Particle> before = Live(ps);

  // The field is written directly, so the new limit takes effect in the next frame or Emit. The
  // first five must survive; they are recognised by velocity, which ageing leaves alone.
  ps.maxParticles = 5;
  EXPECT_EQ(ps.MaxParticles(), 5);
  rig.Run(1);
  const std::vector<Particle> after = Live(ps);
  ASSERT_EQ(after.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(after[i].velocity, before[i].velocity) << "particle " << i;

  ps.maxParticles = 60;
  ps.Emit(100);
  EXPECT_EQ(ps.ParticleCount(), 60);
  EXPECT_GE(ps.Capacity(), 60);
  // A negative limit reads back as 0. The Emit that follows then removes the 60 live particles as
  // well as adding none, without a frame being run.
  ps.maxParticles = -3;
  EXPECT_EQ(ps.MaxParticles(), 0);
  ps.Emit(1);
  EXPECT_EQ(ps.ParticleCount(), 0);
}

TEST(ParticleSystemTest, SameSeedSameParticles) {
  struct Case {
    const char* nameA;
    int seedA;
    const char* nameB;
    int seedB;
    bool same;
  };
  // A non-zero seed decides everything and the name is ignored; with seed 0 the name takes its
  // place, so equal names match and different ones don't.
  const Case cases[] = {
      {"Left", 7, "Right", 7, true},   {"Smoke", 0, "Smoke", 0, true},
      {"Smoke", 0, "Dust", 0, false},  {"Smoke", 1, "Smoke", 2, false},
      {"Smoke", 0, "Smoke", 1, false},
  };
  for (const Case& c : cases) {
    const std::string name = std::string(c.nameA) + "/" + std::to_string(c.seedA) + " against " +
                             c.nameB + "/" + std::to_string(c.seedB);
    Rig rig;
    auto& a = rig.Add(c.nameA, [&](ParticleSystem& p) { p.seed = c.seedA; });
    // Both systems run in one engine, so matching pairs also show that neither uses up random
    // numbers meant for the other.
    auto& b = rig.Add(c.nameB, [&](ParticleSystem& p) { p.seed = c.seedB; });
    rig.Run(60);
    const std::vector<Particle> fromA = Live(a), fromB = Live(b);
    ASSERT_EQ(fromA.size(), 10u) << name;
    ASSERT_EQ(fromB.size(), 10u) << name;
    int equal = 0;
    for (std::size_t i = 0; i < fromA.size(); ++i) equal += fromA[i].velocity == fromB[i].velocity;
    // All or nothing: different seeds must not share even one velocity at the same index.
    EXPECT_EQ(equal, c.same ? 10 : 0) << name;
    if (c.same) {
      for (std::size_t i = 0; i < fromA.size(); ++i) ExpectSame(fromA[i], fromB[i], name);
    }
  }
}

TEST(ParticleSystemTest, RegisteredAndCopiedWithItsFields) {
  Rig rig;
  EXPECT_EQ(engine::ComponentRegistry::NameOf(typeid(ParticleSystem)), "ParticleSystem");
  EXPECT_NE(
      dynamic_cast<ParticleSystem*>(engine::ComponentRegistry::Create("ParticleSystem").get()),
      nullptr);

  // Every number differs from the others, so a copy that mixes up two fields fails. A field added
  // to the component needs a value here and a check below.
  auto& original = rig.Add("Smoke", [](ParticleSystem& p) {
    p.playOnAwake = false;
    p.looping = false;
    p.duration = 2;
    p.emissionRate = 3;
    p.emissionEnabled = false;
    p.startSize = 4;
    p.startLifetime = 5;
    p.startSpeed = 6;
    p.startColor = Color::Green();
    p.maxParticles = 7;
    p.spreadAngle = 8;
    p.gravityModifier = 9;
    p.sizeOverLifetime = 10;
    p.seed = 11;
  });
  auto* copy = rig.engine.World().Instantiate(original.GameObject()).GetComponent<ParticleSystem>();
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->playOnAwake);
  EXPECT_FALSE(copy->looping);
  EXPECT_EQ(copy->duration, 2);
  EXPECT_EQ(copy->emissionRate, 3);
  EXPECT_FALSE(copy->emissionEnabled);
  EXPECT_EQ(copy->startSize, 4);
  EXPECT_EQ(copy->startLifetime, 5);
  EXPECT_EQ(copy->startSpeed, 6);
  EXPECT_EQ(copy->startColor, Color::Green());
  EXPECT_EQ(copy->maxParticles, 7);
  EXPECT_EQ(copy->spreadAngle, 8);
  EXPECT_EQ(copy->gravityModifier, 9);
  EXPECT_EQ(copy->sizeOverLifetime, 10);
  EXPECT_EQ(copy->seed, 11);
  EXPECT_GE(copy->Capacity(), 7);
}

}  // namespace
}  // namespace whirlix::enginetest
