// The chase camera's crash beat as a function of time, and its framing by screen shape.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/math/Mathf.h"
#include "game/driving/ChaseCamera.h"
#include "game/driving/CrashBeat.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

TEST(CrashBeat, TheShakeDiesAwayWithinItsTimeAndTheZoomEasesInAndHolds) {
  CrashBeat beat;
  // Largest swing in each tenth of a second: within the amplitude, shrinking, then none.
  float previous = beat.shakeAmplitude * 1.0001f;
  for (int window = 0; window < 4; ++window) {
    float largest = 0;
    for (int i = 0; i < 100; ++i) {
      float t = 0.1f * window + 0.001f * i;
      engine::Vector2 s = beat.Shake(t);
      largest = std::max({largest, std::fabs(s.x), std::fabs(s.y)});
    }
    EXPECT_GT(largest, 0) << "window " << window;
    EXPECT_LT(largest, previous) << "window " << window;
    previous = largest;
  }
  for (float t : {-0.1f, 0.4f, 0.41f, 5.0f}) {
    EXPECT_EQ(beat.Shake(t).x, 0) << t;
    EXPECT_EQ(beat.Shake(t).y, 0) << t;
  }
  // The same pattern every crash.
  EXPECT_EQ(beat.Shake(0.123f).x, CrashBeat{}.Shake(0.123f).x);

  struct Case {
    float t, zoom;
  } cases[] = {{-1, 0}, {0, 0}, {0.4f, 0.1f}, {0.8f, 0.2f}, {3, 0.2f}};
  for (auto [t, zoom] : cases) EXPECT_NEAR(beat.Zoom(t), zoom, 1e-6f) << "at " << t;
  for (float t = 0; t < 0.8f; t += 0.01f) EXPECT_LE(beat.Zoom(t), beat.Zoom(t + 0.01f)) << t;
}

TEST(ChaseCamera, BlendsItsFramingsByAspectAndKeepsTheWidthOnNarrowerScreens) {
  testing::TestEngine game;
  engine::GameObject& eye = game.World().CreateObject("Eye");
  ChaseCamera& chase = eye.AddComponent<ChaseCamera>();
  ChaseFraming tall, wide;
  tall.aspect = 0.5f;
  tall.heading = 60;
  tall.fieldOfView = 40;
  wide.aspect = 2;
  wide.heading = 90;
  wide.fieldOfView = 60;
  chase.framings = {tall, wide};
  // Halfway by the logarithm of the aspect (1:1), and at or beyond the ends.
  EXPECT_NEAR(chase.PlacementFor(1).fieldOfView, 50, 1e-4f);
  EXPECT_NEAR(chase.PlacementFor(2).fieldOfView, 60, 1e-4f);
  EXPECT_NEAR(chase.PlacementFor(3).fieldOfView, 60, 1e-4f);
  EXPECT_NEAR(chase.PlacementFor(0.5f).fieldOfView, 40, 1e-4f);
  // Narrower than the first: as wide at unit distance as at 0.5.
  auto halfWidth = [&](float aspect) {
    return std::tan(chase.PlacementFor(aspect).fieldOfView * 0.5f * engine::Mathf::Deg2Rad) * aspect;
  };
  EXPECT_NEAR(halfWidth(0.25f), halfWidth(0.5f), 1e-5f);
  // The camera looks at the target from `distance` away along its heading and pitch.
  ChaseCamera::Placement at = chase.PlacementFor(2);
  engine::Vector3 toTarget = wide.target - at.position;
  EXPECT_NEAR(toTarget.Magnitude(), wide.distance, 1e-5f);
  EXPECT_NEAR(engine::Vector3::Dot(toTarget.Normalized(), at.rotation * engine::Vector3::Forward()), 1, 1e-5f);
}

}  // namespace
}  // namespace whirlix
