// The run's tutorial hint: the text for each device and set of keys, and the HUD's hint that
// follows the device the player uses, with the keys of the configuration.

#include "game/driving/SteeringKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/render/TextMesh.h"
#include "game/driving/SteeringHintLabel.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

using engine::InputDevice;
using engine::KeyCode;

// The keys matter only for the keyboard and the mouse. With equal numbers on both sides they are
// shown as left and right pairs, joined by "oR" when there are two. With unequal numbers no pairs
// can be formed, so each side is listed whole with a slash between: Q against the right arrow and
// SPACE.
TEST(SteeringHint, NamesTheControlsOfTheDevice) {
  const SteeringKeys defaults;
  SteeringKeys single;
  single.left = {KeyCode::J};
  single.right = {KeyCode::L};
  SteeringKeys uneven;
  uneven.left = {KeyCode::Q};
  uneven.right = {KeyCode::RightArrow, KeyCode::Space};
  struct Case {
    InputDevice device;
    // A reference, so the three key sets above must outlive the table.
    const SteeringKeys& keys;
    const char* text;
  } cases[] = {
      {InputDevice::Touch, defaults, "TAP LEFT oR RIGHT To STEER"},
      {InputDevice::Touch, single, "TAP LEFT oR RIGHT To STEER"},
      {InputDevice::Keyboard, defaults, "PRESS \u2190 \u2192 oR A D To STEER"},
      {InputDevice::Mouse, defaults, "PRESS \u2190 \u2192 oR A D To STEER"},
      {InputDevice::Keyboard, single, "PRESS J L To STEER"},
      {InputDevice::Keyboard, uneven, "PRESS Q / \u2192 SPACE To STEER"},
      {InputDevice::Gamepad, single, "PUSH D-PAD oR STICK To STEER"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SteeringHint(c.device, c.keys), c.text);
  }
}

TEST(SteeringHint, TheHudsHintFollowsTheDeviceInUse) {
  // One key on the left and two on the right give the slash form. The lower-case "j" is accepted
  // and still shown as J.
  testing::TestEngine game({}, {{"input.left", "j"}, {"input.right", "L,Shift"}});
  game.engine.LoadSceneNow("MainMenu");
  game.RunFrames(2);
  // The HUD's flow shows the hint in a first run; its label is driven directly here.
  engine::GameObject* hint = game.World().FindPath("/Ui/Tutorial/Hint");
  ASSERT_NE(hint, nullptr);
  auto& label = hint->RequireComponent<SteeringHintLabel>();
  label.Start();
  engine::Input& input = game.engine.Input();
  struct Step {
    const char* what;
    void (*use)(engine::Input&);
    const char* text;
  } steps[] = {
      {"a desktop before any input", [](engine::Input&) {}, "PRESS J / L SHIFT To STEER"},
      {"a touch", [](engine::Input& in) { in.ReportDevice(InputDevice::Touch); },
       "TAP LEFT oR RIGHT To STEER"},
      {"a pad", [](engine::Input& in) { in.ReportDevice(InputDevice::Gamepad); },
       "PUSH D-PAD oR STICK To STEER"},
      {"a key", [](engine::Input& in) { in.ReportDevice(InputDevice::Keyboard); },
       "PRESS J / L SHIFT To STEER"},
  };
  // The steps build on each other: the device stays as last reported, so the final key has to
  // bring back the keyboard text after the pad's.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.use(input);
    label.Update();
    EXPECT_EQ(hint->RequireComponent<engine::TextMesh>().Text(), step.text);
  }
}

TEST(SteeringHint, ATouchScreenStartsWithTheTouchHalves) {
  engine::Input input;
  EXPECT_EQ(input.LastDevice(), InputDevice::Keyboard);
  // A touch screen changes only the device assumed at the start; a real key press reported later
  // still takes over.
  input.SetTouchScreen(true);
  EXPECT_EQ(input.LastDevice(), InputDevice::Touch);
  input.ReportDevice(InputDevice::Keyboard);
  EXPECT_EQ(input.LastDevice(), InputDevice::Keyboard);
}

}  // namespace
}  // namespace whirlix
