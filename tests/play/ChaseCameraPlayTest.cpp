// The chase camera and the steering wheel in the real scene, on landscape and upright screens:
// the road well ahead of the car in view at every radius the car drives, the car clear of the
// banner and the steering hint, the wheel on the screen; and the camera's beat at a crash of a
// run, held still over the wreck, and gone at the next run.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/math/Vector3.h"
#include "engine/render/Camera.h"
#include "game/app/Global.h"
#include "game/driving/ChaseCamera.h"
#include "game/driving/Player.h"
#include "game/driving/Steering.h"
#include "game/settings/HudCanvas.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

using engine::Vector3;

struct Screen {
  int width, height;
  std::string Name() const { return std::to_string(width) + "x" + std::to_string(height); }
  float Aspect() const { return float(width) / float(height); }
};

const Screen Screens[] = {{1280, 720}, {1920, 1080}, {2340, 1080}, {800, 600},
                          {1080, 1080}, {720, 1280}, {1080, 2340}, {390, 844}};

// The game scene on a screen of that size, past its first second.
struct ScreenGame {
  explicit ScreenGame(Screen screen) : screen(screen) {
    game.engine.Input().SetScreenSize(screen.width, screen.height);
    game.engine.LoadSceneNow("MainMenu");
    game.RunFrames(60);
  }
  engine::Camera& Chase() { return game.Get("/Cameras/Chase").RequireComponent<engine::Camera>(); }
  ChaseCamera& Framer() { return game.Get("/Cameras/Chase").RequireComponent<ChaseCamera>(); }
  Player& Car() { return *game.Get("/Global").RequireComponent<Global>().Player(); }
  // Where a world point shows through a camera, as fractions of the screen from the bottom left.
  Vector3 OnScreen(const engine::Camera& camera, Vector3 world) const {
    Vector3 p = camera.WorldToScreenPoint(world, screen.width, screen.height);
    return {p.x / float(screen.width), p.y / float(screen.height), p.z};
  }
  // The top of the banner, as a fraction of the screen's height.
  float BannerTop() {
    const engine::Camera& hud = HudCanvas::HudCamera(game.World());
    float half = hud.OrthographicHalfHeight(screen.Aspect());
    return (HudCanvas::BannerTop(screen.width, screen.height, half) + half) / (2 * half);
  }

  Screen screen;
  // With the stand-in banner: the car and the wheel must clear it where one shows.
  testing::TestEngine game{{}, {testing::StandInAdverts}};
};

// The platform's point `degrees` ahead of the car's place, at that radius, on the ground: the
// platform brings it to the car in degrees / speed seconds.
Vector3 Ahead(float degrees, float radius) {
  float a = degrees * std::acos(-1.0f) / 180;
  return {radius * std::sin(a), 0, -radius * std::cos(a)};
}

TEST(ChaseCameraPlay, ShowsTheRoad105DegreesAheadAndTheCarAboveTheBannerOnEveryScreenShape) {
  for (const Screen& screen : Screens) {
    SCOPED_TRACE(screen.Name());
    ScreenGame play(screen);
    const engine::Camera& chase = play.Chase();
    // 105 degrees: a second's warning at the speeds of the first minute of a run. Below the
    // HUD's top bar (the top 8 % of the screen at most) and within the sides.
    for (float radius : {0.3f, 0.5f, 0.7f, 0.95f}) {
      for (float degrees = 0; degrees <= 105; degrees += 15) {
        Vector3 p = play.OnScreen(chase, Ahead(degrees, radius));
        SCOPED_TRACE("r " + std::to_string(radius) + ", " + std::to_string(degrees) + " degrees");
        EXPECT_GT(p.z, 0);
        EXPECT_GT(p.x, 0.02f);
        EXPECT_LT(p.x, 0.98f);
        EXPECT_LT(p.y, 0.92f);
        EXPECT_GT(p.y, 0);
        EXPECT_TRUE(play.Framer().Sees(Ahead(degrees, radius)));
      }
      // The car wherever it drives across the road: on the screen, above the banner and the
      // steering hint over it (the hint's band ends 0.06 of the height above the banner).
      for (float along : {-0.06f, 0.06f}) {
        Vector3 p = play.OnScreen(chase, {along, 0, -radius});
        SCOPED_TRACE("the car at r " + std::to_string(radius));
        EXPECT_GT(p.x, 0.05f);
        EXPECT_LT(p.x, 0.95f);
        EXPECT_GT(p.y, play.BannerTop() + 0.06f);
        EXPECT_LT(p.y, 0.7f);
      }
    }
    EXPECT_FALSE(play.Framer().Sees({0, 0, 0.99f})) << "the far rim behind the car's back";
    // The steering wheel, through the HUD's camera: wholly on the screen, above the banner.
    const engine::Camera& hud = HudCanvas::HudCamera(play.game.World());
    const engine::GameObject& wheel = play.game.Get("/Steering");
    for (Vector3 edge : {Vector3{0.85f, 0, 0}, Vector3{-0.85f, 0, 0}, Vector3{0, 0.85f, 0}, Vector3{0, -0.85f, 0}}) {
      Vector3 p = play.OnScreen(hud, wheel.Transform().Position() + edge);
      EXPECT_GT(p.x, 0);
      EXPECT_LT(p.x, 1);
      EXPECT_GT(p.y, play.BannerTop());
      EXPECT_LT(p.y, 0.5f);
    }
  }
}

TEST(ChaseCameraPlay, ACrashOfARunShakesAndClosesInThenHoldsStillUntilTheNextRun) {
  for (const Screen& screen : {Screen{1280, 720}, Screen{1080, 2340}}) {
    SCOPED_TRACE(screen.Name());
    ScreenGame play(screen);
    engine::Transform& eye = play.game.Get("/Cameras/Chase").Transform();
    const Vector3 framed = play.Framer().PlacementFor(screen.Aspect()).position;
    EXPECT_NEAR(Vector3::Distance(eye.Position(), framed), 0, 1e-5f) << "behind the menu";

    play.game.engine.QueueTap(play.game.Get("/Ui/Menu/Play"));
    play.game.RunFrames(1);
    // Hard right, over the rim.
    play.game.engine.Input().SetKey(engine::KeyCode::RightArrow, true);
    int frames = 0;
    for (; !play.Car().IsDead() && frames < 600; ++frames) {
      play.game.RunFrames(1);
      if (play.Car().IsDead()) break;
      ASSERT_NEAR(Vector3::Distance(eye.Position(), framed), 0, 1e-5f) << "still during the run";
    }
    ASSERT_TRUE(play.Car().IsDead());
    play.game.engine.Input().SetKey(engine::KeyCode::RightArrow, false);
    const Vector3 wreck = play.Car().Transform().Position();

    // The beat: the camera leaves its framing at once and swings about.
    float farthest = 0, travel = 0;
    Vector3 last = eye.Position();
    for (int i = 0; i < 24; ++i) {  // 0.4 s
      play.game.RunFrames(1);
      farthest = std::max(farthest, Vector3::Distance(eye.Position(), framed));
      travel += Vector3::Distance(eye.Position(), last);
      last = eye.Position();
    }
    EXPECT_GT(farthest, 0.01f);
    EXPECT_GT(travel, 2 * farthest) << "a shake goes to and fro";
    // Then it closes in on the crash and holds still, with the crash in view, while the wreck
    // turns slowly away with the platform.
    play.game.RunFrames(60);
    Vector3 held = eye.Position();
    EXPECT_LT(Vector3::Distance(held, wreck), Vector3::Distance(framed, wreck) * 0.9f);
    EXPECT_TRUE(play.Framer().Sees(wreck));
    play.game.RunFrames(30);
    EXPECT_EQ(eye.Position(), held) << "not chasing the wreck";

    // The next run: back on the framing in its first frame.
    play.game.RunFrames(120);
    play.game.engine.QueueTap(play.game.Get("/Ui/Results/Restart"));
    play.game.RunFrames(1);
    ASSERT_FALSE(play.Car().IsDead());
    EXPECT_NEAR(Vector3::Distance(eye.Position(), framed), 0, 1e-5f);
  }
}

}  // namespace
}  // namespace whirlix
