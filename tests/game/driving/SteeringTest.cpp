// Steering in the game scene: the angle it steps and hands to the car, what the player's keys
// and touches ask for and when the angle eases back, which checkpoint the autopilot aims at,
// where the car goes on the start line, and how the indicator turns.
//
// The steering's hooks are called directly between frames, so that a case sees exactly the one
// Update or physics step it is about; the last frame run sets the frame time the easing uses.

#include "game/driving/Steering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/Input.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Collider.h"
#include "game/app/Global.h"
#include "game/driving/Player.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

using Direction = Steering::Direction;
using engine::KeyCode;
using engine::Quaternion;
using engine::Vector3;

const char* Name(Direction direction) {
  switch (direction) {
    case Direction::None:
      return "None";
    case Direction::Left:
      return "Left";
    case Direction::Right:
      return "Right";
  }
  return "?";
}

// The game scene once every component has started (two frames of 0.1 s: the angle has eased
// all the way back to 0 and so has the car's steering). `beforeStart` runs between the load
// and the first frame.
class SteeringScene {
 public:
  explicit SteeringScene(const std::function<void(SteeringScene&)>& beforeStart = {}) {
    game.engine.LoadSceneNow("MainMenu");
    // The cases below place eight checkpoints; the game's track may have fewer.
    auto& checkPoints = Steer().checkPoints;
    while (checkPoints.size() < 8) {
      checkPoints.emplace_back(&game.World().CreateObject("Checkpoint"));
    }
    if (beforeStart) beforeStart(*this);
    game.SetFrameDuration(0.1f);
    game.RunFrames(2);
  }

  Steering& Steer() { return game.Get("/Steering").RequireComponent<Steering>(); }
  Player& Car() { return *game.Get("/Global").RequireComponent<Global>().Player(); }
  engine::Input& Input() { return game.engine.Input(); }
  engine::GameObject& Checkpoint(int index) {
    return *Steer().checkPoints.at(static_cast<std::size_t>(index));
  }

  // Releases every key the tests use, then holds `keys`.
  void Hold(std::initializer_list<KeyCode> keys) {
    for (KeyCode key : {KeyCode::LeftArrow, KeyCode::RightArrow, KeyCode::A, KeyCode::D, KeyCode::B}) {
      Input().SetKey(key, false);
    }
    for (KeyCode key : keys) Input().SetKey(key, true);
  }

  // The player drives from now on; one frame of `seconds` with nothing pressed, after which the
  // angle is still 0 and Update eases by that frame's time.
  void PlayerFrame(float seconds) {
    Steer().SetAiEnabled(false);
    Hold({});
    game.SetFrameDuration(seconds);
    game.RunFrames(1);
  }

  // One physics step of the steering; answers what it handed to the car's Turn (0 when it did
  // not turn), read from the car's steering, which is set back to 0 afterwards.
  float PhysicsStep() {
    Player& car = Car();
    car.Turn(-car.SteerVal() / 10);
    float before = car.SteerVal();
    Steer().FixedUpdate();
    float handed = (car.SteerVal() - before) / 10;
    car.Turn(-car.SteerVal() / 10);
    return handed;
  }

  // The player asks for `direction` with the arrow keys for a frame, then a physics step runs.
  float PlayerTurn(Direction direction) {
    if (direction == Direction::Left) Hold({KeyCode::LeftArrow});
    if (direction == Direction::Right) Hold({KeyCode::RightArrow});
    Steer().Update();
    return PhysicsStep();
  }

  void PlaceCar(Vector3 position) {
    Car().Transform().SetPosition(position);
    Car().Transform().SetRotation(Quaternion::Identity());
  }

  // Every checkpoint at `elsewhere`, except those given. They leave their gates for the top of
  // the scene, so that they stand exactly where they are put (ties stay ties).
  void PlaceCheckpoints(const std::vector<std::pair<int, Vector3>>& placed, Vector3 elsewhere) {
    for (int i = 0; i < static_cast<int>(Steer().checkPoints.size()); ++i) {
      Checkpoint(i).Transform().SetParent(nullptr);
      Checkpoint(i).Transform().SetPosition(elsewhere);
    }
    for (const auto& [index, position] : placed)
      Checkpoint(index).Transform().SetPosition(position);
  }

  testing::TestEngine game;
};

// ---- turning -------------------------------------------------------------------------------

TEST(Steering, EachTurnStepsTenDegreesUpToFortyFiveAndHandsTheCarItsShare) {
  // The autopilot's turns are its own: it turns right while every checkpoint lies well outside
  // the car's radius, and left while they all lie well inside.
  struct Case {
    const char* turns;  // L or R, one per physics step
    std::vector<float> angles;
  };
  const Case cases[] = {
      {"RRRRRR", {10, 20, 30, 40, 45, 45}},
      {"LLLLLL", {-10, -20, -30, -40, -45, -45}},
      {"RRRRRL", {10, 20, 30, 40, 45, 35}},
      {"LLLLLRR", {-10, -20, -30, -40, -45, -35, -25}},
      {"LRRL", {-10, 0, 10, 0}},
  };
  for (bool autopilot : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(autopilot ? "autopilot " : "player ") + c.turns);
      SteeringScene scene;
      if (!autopilot) scene.PlayerFrame(0.1f);
      // Every checkpoint at radius 0.6: outside the car at 0.3, inside it at 0.95.
      if (autopilot) scene.PlaceCheckpoints({}, {0, 0, -0.6f});
      ASSERT_EQ(scene.Steer().Angle(), 0);
      for (std::size_t i = 0; c.turns[i]; ++i) {
        bool left = c.turns[i] == 'L';
        float handed = 0;
        if (autopilot) {
          scene.PlaceCar({0, 0.02f, left ? -0.95f : -0.3f});
          handed = scene.PhysicsStep();
        } else {
          handed = scene.PlayerTurn(left ? Direction::Left : Direction::Right);
        }
        float angle = c.angles[i];
        EXPECT_FLOAT_EQ(scene.Steer().Angle(), angle) << "turn " << i + 1;
        EXPECT_NEAR(handed, angle / 45 * (autopilot ? 0.7f : 1.0f), 1e-5f) << "turn " << i + 1;
      }
    }
  }
}

TEST(Steering, ThePlayersRequestWaitsForTheNextPhysicsStepAndIsUsedOnce) {
  // 'L' and 'R': an Update with that arrow held; '-': an Update with nothing held; 'S': a
  // physics step.
  struct Case {
    const char* events;
    float angle;
    Direction pending;
  };
  const Case cases[] = {
      {"LLLS", -10, Direction::None},  {"LLLSS", -10, Direction::None},
      {"LRS", 10, Direction::None},    {"RLS", -10, Direction::None},
      {"LSLS", -20, Direction::None},  {"L-S", -10, Direction::None},
      {"LSR", -10, Direction::Right},  {"S", 0, Direction::None},
      {"RRSRSS", 20, Direction::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.events);
    SteeringScene scene;
    scene.PlayerFrame(0.1f);
    for (const char* event = c.events; *event; ++event) {
      if (*event == 'S') {
        scene.PhysicsStep();
        continue;
      }
      if (*event == 'L') scene.Hold({KeyCode::LeftArrow});
      if (*event == 'R') scene.Hold({KeyCode::RightArrow});
      if (*event == '-') scene.Hold({});
      scene.Steer().Update();
    }
    EXPECT_FLOAT_EQ(scene.Steer().Angle(), c.angle);
    EXPECT_STREQ(Name(scene.Steer().PendingDirection()), Name(c.pending));
  }
}

// ---- input and easing ----------------------------------------------------------------------

TEST(Steering, UpdateReadsKeysAndTouchesAndEasesOnlyWhenNothingIsHeld) {
  // The angle stands at 30 when Update runs; easing takes it min(10 x frame time, 1) of the way
  // back to 0. Touch x in pixels from the left.
  struct Case {
    const char* name;
    bool autopilot;
    std::vector<KeyCode> keys;
    std::optional<float> touchX;
    int width;
    float frame;
    Direction direction;
    float angle;
  };
  const float h = 0.05f;  // the usual frame: easing halves the angle
  const Case cases[] = {
      {"nothing held", false, {}, {}, 1280, h, Direction::None, 15},
      {"nothing held, no frame time", false, {}, {}, 1280, 0, Direction::None, 30},
      {"nothing held, short frame", false, {}, {}, 1280, 0.01f, Direction::None, 27},
      {"nothing held, long frame", false, {}, {}, 1280, 0.1f, Direction::None, 0},
      {"left arrow", false, {KeyCode::LeftArrow}, {}, 1280, h, Direction::Left, 30},
      {"right arrow", false, {KeyCode::RightArrow}, {}, 1280, h, Direction::Right, 30},
      {"both arrows",
       false,
       {KeyCode::RightArrow, KeyCode::LeftArrow},
       {},
       1280,
       h,
       Direction::Left,
       30},
      {"another key", false, {KeyCode::B}, {}, 1280, h, Direction::None, 30},
      {"A steers as the left arrow", false, {KeyCode::A}, {}, 1280, h, Direction::Left, 30},
      {"D steers as the right arrow", false, {KeyCode::D}, {}, 1280, h, Direction::Right, 30},
      {"D and the left arrow", false, {KeyCode::D, KeyCode::LeftArrow}, {}, 1280, h, Direction::Left, 30},
      {"another key and right",
       false,
       {KeyCode::B, KeyCode::RightArrow},
       {},
       1280,
       h,
       Direction::Right,
       30},
      {"touch at the left edge", false, {}, 0.0f, 1280, h, Direction::Left, 30},
      {"touch just left of the middle", false, {}, 639.5f, 1280, h, Direction::Left, 30},
      {"touch in the middle", false, {}, 640.0f, 1280, h, Direction::Right, 30},
      {"touch at the right edge", false, {}, 1279.0f, 1280, h, Direction::Right, 30},
      {"touch at the width", false, {}, 1280.0f, 1280, h, Direction::Right, 30},
      {"touch beyond the left edge", false, {}, -1.0f, 1280, h, Direction::None, 30},
      {"odd width, left of the middle", false, {}, 400.0f, 801, h, Direction::Left, 30},
      {"odd width, in the middle", false, {}, 400.5f, 801, h, Direction::Right, 30},
      {"a touch goes before the keys",
       false,
       {KeyCode::RightArrow},
       100.0f,
       1280,
       h,
       Direction::Left,
       30},
      {"a touch goes before the keys, right",
       false,
       {KeyCode::LeftArrow},
       1000.0f,
       1280,
       h,
       Direction::Right,
       30},
      {"autopilot, nothing held", true, {}, {}, 1280, h, Direction::None, 15},
      {"autopilot ignores the arrows",
       true,
       {KeyCode::LeftArrow},
       {},
       1280,
       h,
       Direction::None,
       15},
      {"autopilot ignores touches", true, {}, 100.0f, 1280, h, Direction::None, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SteeringScene scene;
    scene.PlayerFrame(c.frame);
    for (int i = 0; i < 3; ++i) scene.PlayerTurn(Direction::Right);
    ASSERT_FLOAT_EQ(scene.Steer().Angle(), 30);
    scene.Hold({});
    for (KeyCode key : c.keys) scene.Input().SetKey(key, true);
    scene.Input().SetScreenSize(c.width, 720);
    if (c.touchX) scene.Input().SetPointer({*c.touchX, 300}, true);
    ASSERT_EQ(scene.Input().TouchCount(), c.touchX ? 1 : 0);
    scene.Steer().SetAiEnabled(c.autopilot);

    scene.Steer().Update();
    EXPECT_STREQ(Name(scene.Steer().PendingDirection()), Name(c.direction));
    EXPECT_NEAR(scene.Steer().Angle(), c.angle, 1e-4f);
  }
}

// ---- the autopilot's target ----------------------------------------------------------------

TEST(Steering, TheAutopilotSteersTowardTheRadiusOfTheNearestCheckpointAhead) {
  // The car stands at radius 0.5 on the platform's -x side, facing +z; checkpoints not named lie
  // at radius 0.5 on the far side (no turn if aimed at). Each case's answer tells which
  // checkpoint was aimed at: the others give another answer.
  const Vector3 car{-0.5f, 0, 0};
  const Vector3 elsewhere{0.5f, 0, 0};
  auto onCircle = [](float radius) {
    return Vector3{-radius * std::cos(0.2f), 0, radius * std::sin(0.2f)};
  };
  struct Case {
    const char* name;
    std::vector<std::pair<int, Vector3>> checkpoints;
    Direction turn;
  };
  const Case cases[] = {
      {"0.045 inside", {{0, onCircle(0.455f)}}, Direction::Left},
      {"0.035 inside", {{0, onCircle(0.465f)}}, Direction::None},
      {"on the car's radius", {{0, onCircle(0.5f)}}, Direction::None},
      {"0.035 outside", {{0, onCircle(0.535f)}}, Direction::None},
      {"0.045 outside", {{0, onCircle(0.545f)}}, Direction::Right},
      {"a tie goes to the lower index",
       {{2, {-0.375f, 0, 0.25f}}, {5, {-0.625f, 0, 0.25f}}},
       Direction::Left},
      {"a tie goes to the lower index, mirrored",
       {{2, {-0.625f, 0, 0.25f}}, {5, {-0.375f, 0, 0.25f}}},
       Direction::Right},
      {"strictly nearer wins over a lower index",
       {{1, {-0.5f, 0, 0.25f}}, {6, {-0.375f, 0, 0.125f}}},
       Direction::Left},
      {"the nearest lies behind: the next one",
       {{3, {-0.375f, 0, -0.0625f}}, {4, {0, 0, 0.75f}}},
       Direction::Right},
      {"exactly abeam inside counts as ahead",
       {{3, {-0.375f, 0, 0}}, {4, {0, 0, 0.75f}}},
       Direction::Left},
      {"exactly abeam outside counts as ahead",
       {{3, {-0.625f, 0, 0}}, {4, {0, 0, 0.25f}}},
       Direction::Right},
      {"the last lies behind: the first",
       {{7, {-0.375f, 0, -0.0625f}}, {0, {0, 0, 0.75f}}},
       Direction::Right},
      {"the last lies ahead: the last",
       {{7, {-0.375f, 0, 0.0625f}}, {0, {0, 0, 0.75f}}},
       Direction::Left},
  };
  SteeringScene scene;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scene.Steer().Update();  // after a frame of 0.1 s: back to 0
    ASSERT_EQ(scene.Steer().Angle(), 0);
    scene.PlaceCar(car);
    scene.PlaceCheckpoints(c.checkpoints, elsewhere);
    float handed = scene.PhysicsStep();
    float expected = c.turn == Direction::Left ? -10 : c.turn == Direction::Right ? 10 : 0;
    EXPECT_EQ(scene.Steer().Angle(), expected) << Name(c.turn);
    EXPECT_NEAR(handed, expected / 45 * 0.7f, 1e-5f);
  }
}

// ---- the start line ------------------------------------------------------------------------

TEST(Steering, PositionPlayerPutsTheCarOnTheNegativeZAxisAtTheNearestCheckpointsRadius) {
  // The car starts at radius 0.5 on the -x side facing +z, as in the autopilot's cases; the
  // nearest checkpoint decides, ahead of the car or not.
  struct Case {
    const char* name;
    std::vector<std::pair<int, Vector3>> checkpoints;
    float z;
  };
  const Case cases[] = {
      {"the nearest ahead", {{4, {-0.375f, 0, 0.25f}}}, -std::sqrt(0.203125f)},
      {"the nearest behind",
       {{3, {-0.375f, 0, -0.0625f}}, {4, {0, 0, 0.75f}}},
       -std::sqrt(0.14453125f)},
      {"a tie goes to the lower index",
       {{2, {-0.375f, 0, 0.25f}}, {5, {-0.625f, 0, 0.25f}}},
       -std::sqrt(0.203125f)},
      {"height counts in the distance", {{6, {-0.3f, 0.4f, 0}}}, -0.5f},
  };
  SteeringScene scene;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scene.PlaceCar({-0.5f, 0, 0});
    scene.PlaceCheckpoints(c.checkpoints, {0.5f, 0, 0.125f});
    scene.Steer().PositionPlayer();
    Vector3 position = scene.Car().Transform().Position();
    EXPECT_EQ(position.x, 0);
    EXPECT_NEAR(position.y, 0.02f, 1e-6f) << "half the box (0.4) at the car's scale (0.1)";
    EXPECT_NEAR(position.z, c.z, 1e-5f);
  }
}

TEST(Steering, PositionPlayersYSetsHalfTheBoxHeightAtTheCarsScaleAndKeepsXAndZ) {
  struct Case {
    float scaleY, boxY, y;
  };
  const Case cases[] = {
      {0.1f, 0.4f, 0.02f}, {0.25f, 0.4f, 0.05f}, {0.1f, 1.0f, 0.05f}, {2, 0.3f, 0.3f}};
  SteeringScene scene;
  Player& car = scene.Car();
  auto& box = car.GameObject().RequireComponent<engine::BoxCollider>();
  for (const Case& c : cases) {
    SCOPED_TRACE("scale y " + std::to_string(c.scaleY) + ", box y " + std::to_string(c.boxY));
    car.Transform().SetLocalScale({0.1f, c.scaleY, 0.1f});
    box.size.y = c.boxY;
    car.Transform().SetPosition({0.125f, 0.5f, -0.7f});
    scene.Steer().PositionPlayersY();
    Vector3 position = car.Transform().Position();
    EXPECT_EQ(position.x, 0.125f);
    EXPECT_NEAR(position.y, c.y, 1e-6f);
    EXPECT_EQ(position.z, -0.7f);
  }
}

// ---- the indicator -------------------------------------------------------------------------

TEST(Steering, TheIndicatorTurnsByTheAngleAboutItsOwnUpAxis) {
  // The steering object tilted as a scene might place it; positive angles take its forward
  // toward its right, and its up stays where it was.
  const Quaternion tilt = Quaternion::Euler(20, 30, -10);
  SteeringScene scene(
      [&](SteeringScene& s) { s.game.Get("/Steering").Transform().SetLocalRotation(tilt); });
  const Vector3 up = tilt * Vector3::Up();
  const Vector3 forward = tilt * Vector3::Forward();
  const Vector3 right = tilt * Vector3::Right();
  scene.PlayerFrame(0.1f);
  engine::Transform& indicator = scene.game.Get("/Steering").Transform();
  const char* turns = "RRRRRLLLLLLLLLL";
  for (const char* turn = turns; *turn; ++turn) {
    scene.PlayerTurn(*turn == 'L' ? Direction::Left : Direction::Right);
    scene.Steer().Update();  // the key is still held: no easing
    float angle = scene.Steer().Angle();
    SCOPED_TRACE("angle " + std::to_string(angle));
    float radians = angle * std::acos(-1.0f) / 180;
    Quaternion rotation = indicator.LocalRotation();
    Vector3 newUp = rotation * Vector3::Up();
    Vector3 newForward = rotation * Vector3::Forward();
    EXPECT_NEAR(Vector3::Distance(newUp, up), 0, 1e-5f);
    EXPECT_NEAR(Vector3::Dot(newForward, forward), std::cos(radians), 1e-5f);
    EXPECT_NEAR(Vector3::Dot(newForward, right), std::sin(radians), 1e-5f);
  }
  EXPECT_EQ(scene.Steer().Angle(), -45);
  scene.Hold({});
  scene.Steer().Update();  // eases all the way back after a frame of 0.1 s
  EXPECT_NEAR(Vector3::Distance(indicator.LocalRotation() * Vector3::Forward(), forward), 0, 1e-6f);
}

}  // namespace
}  // namespace whirlix
