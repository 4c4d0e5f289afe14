// The menu's platform, played from the splash screen in-process: how far it has turned after a
// given number of frames, and which way.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/math/Quaternion.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

using testing::TestEngine;

constexpr double DegreesPerSecond = 50;

TEST(PlatformTurnTest, ThePlatformTurnsFiftyDegreesPerSecondClockwiseSeenFromAbove) {
  // Frames in all, counting the splash's; the menu loads at the end of frame 60.
  for (int totalFrames : {62, 67, 91, 241, 600}) {
    SCOPED_TRACE("frames " + std::to_string(totalFrames));
    TestEngine game;
    game.engine.LoadSceneNow("Splash");
    // The platform's first Update is in the frame after the load; that frame starts at the game
    // time the engine shows once the load is done.
    double turningSince = -1;
    for (int frame = 0; frame < totalFrames; ++frame) {
      game.RunFrames(1);
      if (turningSince < 0 && game.engine.SceneName() == "MainMenu") {
        turningSince = game.engine.Time().TimeSinceStart();
      }
    }
    ASSERT_GE(turningSince, 0) << "the menu never loaded";
    double seconds = game.engine.Time().TimeSinceStart() - turningSince;
    double expectedDegrees = DegreesPerSecond * seconds;

    engine::Quaternion rotation = game.Get("/Base/Platform").Transform().Rotation();
    // The turn is about +y only: up stays up.
    engine::Vector3 up = rotation * engine::Vector3::Up();
    EXPECT_NEAR(up.y, 1.0f, 1e-4f);
    // A positive turn about +y takes +z towards +x.
    double radians = expectedDegrees * std::numbers::pi / 180.0;
    engine::Vector3 forward = rotation * engine::Vector3::Forward();
    EXPECT_NEAR(forward.x, std::sin(radians), 1e-3) << "after " << expectedDegrees << " degrees";
    EXPECT_NEAR(forward.z, std::cos(radians), 1e-3) << "after " << expectedDegrees << " degrees";
    EXPECT_NEAR(forward.y, 0.0f, 1e-4f);

    double heading = std::fmod(expectedDegrees, 360.0);
    double shown = rotation.EulerAngles().y;
    double apart = std::fabs(std::remainder(shown - heading, 360.0));
    EXPECT_LT(apart, 0.05) << "heading " << shown << ", expected " << heading;
  }
}

}  // namespace
}  // namespace whirlix
