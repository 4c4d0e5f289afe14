/*
 * Drives the platform of the main scene through its speed changes and checks what follows from
 * them: the shown mph, the audio pitch and the angle turned in a frame. The fixture runs one frame
 * first, so the tests begin at the starting speed. Some set the speed directly to reach a single
 * value; others go through IncreaseSpeed, GameOver and Reset, which also act on the audio manager,
 * or read the number of tries from the profile.
 */
#include "game/driving/PlatformRotation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/Mathf.h"

#include "game/app/Global.h"
#include "game/audio/AudioMgr.h"
#include "game/profile/UserData.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

// The game scene after its first frame: the platform has started at 50 degrees per second.
struct PlatformFixture {
  testing::TestEngine game;
  PlatformFixture() {
    game.engine.LoadSceneNow("MainMenu");
    game.RunFrames(1);
  }
  PlatformRotation& Platform() { return game.Get("Base/Platform").RequireComponent<PlatformRotation>(); }
  Global& Root() { return game.Get("Global").RequireComponent<Global>(); }
  float Pitch() { return Root().AudioMgr()->GlobalPitch(); }
};

TEST(PlatformRotation, SpeedSteps) {
  PlatformFixture fixture;
  // Below 100 a step adds 5, from 100 on it adds 1. The speed before the step decides, so 99.5
  // still gets the full 5 and passes the limit.
  struct Case {
    float from, to;
  } cases[] = {{50, 55}, {95, 100}, {99, 104}, {100, 101}, {101, 102}, {99.5f, 104.5f}};
  for (auto [from, to] : cases) {
    fixture.Platform().speed = from;
    fixture.Platform().IncreaseSpeed();
    EXPECT_FLOAT_EQ(fixture.Platform().Speed(), to) << "from " << from;
  }
}

TEST(PlatformRotation, ProgressionOfSpeedMphAndPitch) {
  PlatformFixture fixture;
  PlatformRotation& platform = fixture.Platform();
  EXPECT_FLOAT_EQ(platform.InitialSpeed(), 50);
  // The rows fit mph = 47.5 + speed / 4, cut to a whole number, and pitch = 1 + (speed - 50) /
  // 400. A speed of 55 gives 61.25, shown as 61, and a pitch of 1.0125.
  struct Case {
    int checkpoints;
    float speed;
    int mph;
    float pitch;
  } cases[] = {{0, 50, 60, 1},       {1, 55, 61, 1.0125f}, {2, 60, 62, 1.025f},   {4, 70, 65, 1.05f},
               {10, 100, 72, 1.125f}, {11, 101, 72, 1.1275f}, {14, 104, 73, 1.135f}};
  int passed = 0;
  for (const auto& c : cases) {
    // The count carries over from row to row on the same platform, so the rows must stand in
    // rising order of checkpoints.
    for (; passed < c.checkpoints; ++passed) platform.IncreaseSpeed();
    EXPECT_FLOAT_EQ(platform.Speed(), c.speed) << c.checkpoints << " checkpoints";
    EXPECT_EQ(platform.Mph(), c.mph) << c.checkpoints << " checkpoints";
    EXPECT_NEAR(fixture.Pitch(), c.pitch, 1e-6f) << c.checkpoints << " checkpoints";
  }
}

TEST(PlatformRotation, GameOverCrawlsAtNormalPitchUntilReset) {
  PlatformFixture fixture;
  PlatformRotation& platform = fixture.Platform();
  // Takes speed and pitch away from their starting values, so that GameOver has something to bring
  // down.
  for (int i = 0; i < 3; ++i) platform.IncreaseSpeed();
  platform.GameOver();
  EXPECT_FLOAT_EQ(platform.Speed(), 10);
  EXPECT_EQ(platform.Mph(), 50);
  EXPECT_FLOAT_EQ(fixture.Pitch(), 1);
  fixture.game.RunFrames(30);
  EXPECT_FLOAT_EQ(platform.Speed(), 10) << "it keeps turning slowly";

  // A pitch that the platform wouldn't set here, so a change made by Reset would show.
  fixture.Root().AudioMgr()->SetGlobalPitch(1.3f);
  for (int i = 0; i < 3; ++i) fixture.Root().UserData()->IncreaseTries();
  platform.Reset();
  EXPECT_FLOAT_EQ(platform.Speed(), 50);
  EXPECT_EQ(platform.Mph(), 60);
  EXPECT_FLOAT_EQ(fixture.Pitch(), 1.3f) << "Reset leaves the pitch alone";
}

TEST(PlatformRotation, MphTruncatesTowardZero) {
  PlatformFixture fixture;
  // At -191 the value is -0.25 and shows as 0, where rounding down would give -1. In the same way
  // -200 gives -2.5 and shows as -2.
  struct Case {
    float speed;
    int mph;
  } cases[] = {{55, 61}, {55.9f, 61}, {100, 72}, {99, 72}, {10, 50}, {-191, 0}, {-200, -2}};
  for (auto [speed, mph] : cases) {
    fixture.Platform().speed = speed;
    EXPECT_EQ(fixture.Platform().Mph(), mph) << "speed " << speed;
  }
}

TEST(PlatformRotation, EveryTenthTryBringsTheCoinsBack) {
  struct Case {
    int tries;
    bool coinsBack;
  } cases[] = {{0, true}, {10, true}, {20, true}, {9, false}, {11, false}, {1, false}};
  for (auto [tries, coinsBack] : cases) {
    // A new scene for each case, since both the tries and the collected coins would carry over.
    PlatformFixture fixture;
    engine::Transform& coins = *fixture.Platform().Transform().Find("Coins");
    ASSERT_GE(coins.ChildCount(), 2);
    coins.GetChild(0).GameObject().SetActive(false);  // collected
    coins.GetChild(1).GameObject().SetActive(false);
    for (int i = 0; i < tries; ++i) fixture.Root().UserData()->IncreaseTries();
    fixture.Platform().Reset();
    for (engine::Transform* coin : coins.Children()) {
      // Without the coins' return, just the two collected ones stay hidden; the others must be
      // untouched.
      bool expected = coinsBack || (coin != &coins.GetChild(0) && coin != &coins.GetChild(1));
      EXPECT_EQ(coin->GameObject().ActiveSelf(), expected) << "tries " << tries;
    }
  }
}

// Degrees the platform turned about +y between two world rotations, in (-180, 180].
float TurnAboutUp(engine::Quaternion from, engine::Quaternion to) {
  // Brings the new forward direction into the old rotation's frame, where no turn at all is +z.
  // The angle from +z towards +x is then the turn.
  engine::Vector3 forward = engine::Quaternion::Inverse(from) * (to * engine::Vector3::Forward());
  return std::atan2(forward.x, forward.z) * engine::Mathf::Rad2Deg;
}

TEST(PlatformRotation, TurnsBySpeedTimesFrameDurationAboutUp) {
  PlatformFixture fixture;
  engine::Transform& platform = fixture.Platform().Transform();
  struct Case {
    float duration, degrees;
  } cases[] = {{0, 0}, {0.02f, 1}, {0.04f, 2}, {0.1f, 5}};
  for (auto [duration, degrees] : cases) {
    // At the starting 50 degrees per second, a frame of 0.02 s turns the platform by 1 degree and
    // a frame of no length leaves it where it is.
    fixture.game.SetFrameDuration(duration);
    engine::Quaternion before = platform.Rotation();
    fixture.game.RunFrames(1);
    EXPECT_NEAR(TurnAboutUp(before, platform.Rotation()), degrees, 1e-3f) << "frame of " << duration;
    EXPECT_NEAR((platform.Rotation() * engine::Vector3::Up()).y, 1, 1e-5f) << "stays level";
  }
}

}  // namespace
}  // namespace whirlix
