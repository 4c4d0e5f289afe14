// A pad steers the car through the desktop window (SDL's dummy video driver and its virtual
// gamepad) whatever keys steer: here J and L, the arrows bound to nothing. The d-pad still
// arrives as the arrow keys, for the menus.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "engine/input/Input.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "game/driving/Steering.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

using Direction = Steering::Direction;

TEST(SteeringPad, APadSteersWithTheArrowsUnbound) {
  // Has to come before the platform is built, because SDL picks its video driver when video starts
  // up.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  testing::TestEngine game({}, {{"input.left", "J"}, {"input.right", "L"}});
  // The engine takes ownership of the platform below. This plain pointer is kept to feed it test
  // input and is valid only while the engine holds it.
  engine::SdlPlatform* platform = nullptr;
  try {
    engine::SdlPlatformSettings window;
    window.width = 640;
    window.height = 480;
    auto owned = std::make_unique<engine::SdlPlatform>(window);
    platform = owned.get();
    game.engine.SetPlatform(std::move(owned));
  } catch (const std::runtime_error& failure) {
    // A machine where the window cannot be opened skips the test instead of failing it.
    GTEST_SKIP() << failure.what();
  }
  game.engine.LoadSceneNow("MainMenu");
  game.RunFrames(2);
  Steering& steering = game.Get("/Steering").RequireComponent<Steering>();
  // The autopilot ignores the player's input, so with it on no step would ask for a direction.
  steering.SetAiEnabled(false);
  engine::Input& input = game.engine.Input();
  platform->AttachTestGamepad();

  struct Step {
    const char* what;
    void (*act)(engine::SdlPlatform&);
    Direction direction;
    // Whether the left arrow key reads as held, checked apart from the direction. The pad's left
    // and the keyboard's left arrow both set it, yet only the pad may steer here, which shows that
    // the pad does not steer by way of the arrow bindings.
    bool leftArrow;
  } steps[] = {
      {"nothing held", [](engine::SdlPlatform&) {}, Direction::None, false},
      {"stick left", [](engine::SdlPlatform& p) { p.SetTestGamepadStick(-0.8f); }, Direction::Left,
       true},
      {"stick right", [](engine::SdlPlatform& p) { p.SetTestGamepadStick(0.8f); }, Direction::Right,
       false},
      {"stick back", [](engine::SdlPlatform& p) { p.SetTestGamepadStick(0); }, Direction::None,
       false},
      {"d-pad left", [](engine::SdlPlatform& p) { p.SetTestGamepadButton("dpad-left", true); },
       Direction::Left, true},
      {"d-pad let go", [](engine::SdlPlatform& p) { p.SetTestGamepadButton("dpad-left", false); },
       Direction::None, false},
      {"the keyboard's arrow: bound to nothing",
       [](engine::SdlPlatform& p) { p.PushKey("Left", true); }, Direction::None, true},
      {"the keyboard's J",
       [](engine::SdlPlatform& p) {
         // The arrow from the step before is still down; it is let go here so that J alone
         // accounts for the direction.
         p.PushKey("Left", false);
         p.PushKey("J", true);
       },
       Direction::Left, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act(*platform);
    // The order matters. BeginFrame opens a new input frame before the events are polled into it.
    // FixedUpdate then uses up the request left by the step before, which would otherwise outlast
    // a released stick and still read as Left. Update last turns the fresh input into a new
    // request.
    input.BeginFrame();
    platform->PollEvents(game.engine);
    steering.FixedUpdate();  // the last turn is applied and forgotten
    steering.Update();
    EXPECT_EQ(steering.PendingDirection(), step.direction);
    EXPECT_EQ(input.GetKey(engine::KeyCode::LeftArrow), step.leftArrow)
        << "the d-pad is the arrows";
  }
  EXPECT_EQ(input.LastDevice(), engine::InputDevice::Keyboard) << "J was pressed last";
}

// The device follows the latest real use, and the inputs are deliberately left held from one step
// to the next.
TEST(SteeringPad, UsingAPadMakesItTheDeviceInUse) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  testing::TestEngine game;
  engine::SdlPlatform* platform = nullptr;
  try {
    auto owned = std::make_unique<engine::SdlPlatform>(engine::SdlPlatformSettings{});
    platform = owned.get();
    game.engine.SetPlatform(std::move(owned));
  } catch (const std::runtime_error& failure) {
    GTEST_SKIP() << failure.what();
  }
  engine::Input& input = game.engine.Input();
  platform->AttachTestGamepad();
  // One frame of input without running the game: the device in use is settled by polling alone.
  auto poll = [&] {
    input.BeginFrame();
    platform->PollEvents(game.engine);
  };
  poll();
  EXPECT_EQ(input.LastDevice(), engine::InputDevice::Keyboard) << "a desktop, before any use";
  // A slight tilt, as from a worn or resting stick, must not count as using the pad.
  platform->SetTestGamepadStick(0.1f);
  poll();
  EXPECT_EQ(input.LastDevice(), engine::InputDevice::Keyboard) << "the stick within its dead zone";
  platform->SetTestGamepadStick(-0.9f);
  poll();
  EXPECT_EQ(input.LastDevice(), engine::InputDevice::Gamepad);
  // The stick is still at -0.9, so a tilt that is merely held must not take the device back from
  // the key.
  platform->PushKey("A", true);
  poll();
  EXPECT_EQ(input.LastDevice(), engine::InputDevice::Keyboard);
  // A is still down here in the same way, and the new button press wins over it.
  platform->SetTestGamepadButton("south", true);
  poll();
  EXPECT_EQ(input.LastDevice(), engine::InputDevice::Gamepad);
}

}  // namespace
}  // namespace whirlix
