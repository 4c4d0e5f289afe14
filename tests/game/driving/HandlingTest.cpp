// The handling of every car of the game's garage, measured through the Left key and the real
// physics on an empty road: a tap a person makes (80-300 ms) places the car within a doorway's
// play, and it stops soon after the release. The figures are the ones `whirlix_balance
// handling` prints (docs/balance.md), pinned loosely: the track is laid out for the Roadster's.

#include <gtest/gtest.h>

#include <string>

#include "support/CarScene.h"
#include "support/Handling.h"

namespace whirlix {
namespace {

using testing::CarScene;
using testing::MeasureSteadySlide;
using testing::MeasureTap;

// 60 fps frames: 17, 100, 150 and 300 ms.
constexpr int OneFrame = 1, Tap100 = 6, Tap150 = 9, Hold300 = 18;

TEST(Handling, EveryCarMovesALittleForATapAndStopsSoonAfterTheRelease) {
  for (int idx = 0, count = CarScene::CarCount(); idx < count; ++idx) {
    SCOPED_TRACE(CarScene::CarName(idx));
    float previous = 0;
    for (int frames : {OneFrame, Tap100, Tap150, Hold300}) {
      testing::Tap tap = MeasureTap(idx, frames);
      SCOPED_TRACE(std::to_string(frames) + " frames");
      EXPECT_GT(tap.moved, frames == OneFrame ? 0.0005f : previous)
          << "no dead zone, and more for longer";
      EXPECT_LE(tap.drift, 0.02f) << "after the release";
      EXPECT_LE(tap.settleSeconds, 0.15f) << "still sliding";
      if (frames == Tap150) {
        EXPECT_GE(tap.moved, 0.03f);
        EXPECT_LE(tap.moved, 0.07f) << "more than a doorway's play";
      }
      if (frames == Hold300) {
        EXPECT_LE(tap.moved, 0.16f) << "no runaway";
      }
      previous = tap.moved;
    }
    testing::SteadySlide slide = MeasureSteadySlide(idx);
    EXPECT_GE(slide.speed, 0.28f);
    EXPECT_LE(slide.speed, 0.55f);
    EXPECT_LE(slide.reachSeconds, 0.2f) << "a held key settles at its steady slide";
  }
}

// The baseline car, which the track's doorways are laid out for.
TEST(Handling, TheRoadsterPlacesTapsWithinADoorwaysPlay) {
  int roadster = -1;
  for (int idx = 0, count = CarScene::CarCount(); idx < count; ++idx) {
    if (CarScene::CarName(idx) == "Roadster") roadster = idx;
  }
  ASSERT_GE(roadster, 0) << "the garage has no Roadster";
  struct Case {
    int frames;
    float lo, hi;
  } cases[] = {{Tap100, 0.02f, 0.035f}, {Tap150, 0.04f, 0.055f}, {Hold300, 0.10f, 0.13f}};
  for (auto [frames, lo, hi] : cases) {
    testing::Tap tap = MeasureTap(roadster, frames);
    EXPECT_GE(tap.moved, lo) << frames << " frames";
    EXPECT_LE(tap.moved, hi) << frames << " frames";
    EXPECT_LE(tap.drift, 0.014f) << frames << " frames";
    EXPECT_LE(tap.settleSeconds, 0.12f) << frames << " frames";
  }
  testing::SteadySlide slide = MeasureSteadySlide(roadster);
  EXPECT_GE(slide.speed, 0.35f);
  EXPECT_LE(slide.speed, 0.45f);
  EXPECT_LE(slide.reachSeconds, 0.15f);
}

}  // namespace
}  // namespace whirlix
