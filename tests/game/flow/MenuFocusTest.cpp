// The menus' focus on the game scene: the order in which the navigation keys reach each screen's
// controls (and wrap), Return pressing the focused control, the pointer hiding the focus, held
// input and the on-screen keyboard stopping it, none in a run, the garage's sideways keys
// picking the car, the ring on the control, and the state dump's "ui.focus".

#include "game/flow/MenuFocus.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "game/flow/FlowScene.h"
#include "game/garage/Garage.h"
#include "game/social/SocialSteps.h"

namespace whirlix {
namespace {

using engine::KeyCode;
using testing::FlowScene;

// Fixed frames; keys (several at once, for Shift+Tab) and pointer presses last one frame.
class NavPlatform final : public engine::Platform {
 public:
  // Keeps the keys for the next PollEvents. A second call before a frame runs replaces the first
  // set, so keys that belong together must come in one vector.
  void Press(std::vector<KeyCode> keys) { pressNext = std::move(keys); }
  void Click() { clickNext = true; }
  // Works in two halves: first it lets go of what the last poll put down, then it puts down what
  // Press and Click left waiting. Releasing first lets the same key come in two frames running and
  // still count as a new press, which steps such as Down, Down depend on.
  void PollEvents(engine::Engine& engine) override {
    engine::Input& input = engine.Input();
    for (KeyCode key : held) input.SetKey(key, false);
    if (clicking) input.SetPointer({20, 600}, false);
    held = std::move(pressNext);
    // A moved-from vector has no promised contents, so it is emptied here. Otherwise old keys
    // could come back on a later frame.
    pressNext.clear();
    for (KeyCode key : held) input.SetKey(key, true);
    // The pointer passes through the same two stages as the keys: a waiting click goes down in
    // this poll and up in the next.
    clicking = clickNext;
    clickNext = false;
    if (clicking) input.SetPointer({20, 600}, true);
  }
  float FrameDuration(engine::Engine&) override { return engine::Time::HeadlessDeltaTime; }
  void OpenURL(std::string_view) override {}
  bool FixedFrames() const override { return true; }

 private:
  // The first waits for the next poll, the second is down since the last one and is released by
  // the next.
  std::vector<KeyCode> pressNext, held;
  bool clickNext = false, clicking = false;
};

// The game scene driven by NavPlatform, so that a test decides frame by frame which keys are down.
struct FocusScene : FlowScene {
  FocusScene() {
    auto platform = std::make_unique<NavPlatform>();
    // The plain pointer is taken before the move, since the engine owns the platform afterwards
    // and the local unique_ptr is then null.
    nav = platform.get();
    game.engine.SetPlatform(std::move(platform));
    LetTheCarStart();
  }
  MenuFocus& Focus() { return game.Get("/Focus").RequireComponent<MenuFocus>(); }
  // A part of the highlight, below "/Focus/Ring", active or not ("" for the ring itself).
  engine::GameObject& Ring(const std::string& path = "") {
    // Finds parts by name from the focus's own transform. A missing part throws with its path, so
    // a renamed piece of the ring fails the test with a readable message instead of a null access.
    engine::Transform* found = Focus().Transform().Find(path.empty() ? "Ring" : "Ring/" + path);
    if (!found) throw std::runtime_error("no \"Ring/" + path + "\" under \"/Focus\"");
    return found->GameObject();
  }
  // The shown focus's path below "/Ui", or "" when it is hidden.
  std::string Shown() {
    std::string path = Focus().FocusedPath();
    // Matches "/Ui/" at position 0 only and drops those four characters: "/Ui/Menu/Play" becomes
    // "Menu/Play". A path elsewhere is returned whole, so it cannot pass for a control of the HUD.
    return path.rfind("/Ui/", 0) == 0 ? path.substr(4) : path;
  }
  // Runs one frame, so on return the keys are still down. They go up in the next frame's poll,
  // whoever runs it.
  void Key(std::vector<KeyCode> keys) {
    nav->Press(std::move(keys));
    game.RunFrames(1);
  }
  // Takes two frames, one for the press and one for the release, so that the pointer is up again
  // before the test goes on.
  void Click() {
    nav->Click();
    game.RunFrames(2);
  }
  // Signs in before it taps, and the tap settles the screens, so the caller finds the leaderboard
  // open.
  void OpenLeaderboard() {
    testing::RunUntilSignedIn(game, Social());
    Tap("Menu/LeaderboardOpen");
  }
  void Tap(const std::string& path) {
    game.engine.QueueTap(Child(path));
    SettleScreens();
  }
  // Not owned: it points into the platform held by the engine and is good for as long as the
  // engine keeps that platform.
  NavPlatform* nav = nullptr;
};

// Shift and Tab share one vector because they have to be down in the same frame to mean a step
// backwards.
const std::vector<KeyCode> Up{KeyCode::UpArrow}, Down{KeyCode::DownArrow}, Left{KeyCode::LeftArrow},
    Right{KeyCode::RightArrow}, Tab{KeyCode::Tab}, ShiftTab{KeyCode::Shift, KeyCode::Tab},
    Return{KeyCode::Return};

TEST(MenuFocus, TheKeysGoThroughEachScreensControlsInOrderAndWrap) {
  struct Step {
    std::vector<KeyCode> keys;
    const char* focus;  // below "/Ui" after the key
  };
  struct Case {
    const char* screen;
    // Brings a fresh scene to the screen under test with taps and runs, not navigation keys, so
    // the focus is still hidden when the steps begin.
    std::function<void(FocusScene&)> reach;
    std::vector<Step> steps;  // the first shows the focus on the screen's default control
  };
  const Case cases[] = {
      {"main menu",
       [](FocusScene&) {},
       {{Down, "Menu/Play"},
        {Down, "Menu/GarageOpen"},
        {Right, "Menu/LeaderboardOpen"},
        {Tab, "Menu/SettingsOpen"},
        {Down, "CameraButton"},
        {Tab, "Name"},
        {Up, "CameraButton"},
        {ShiftTab, "Menu/SettingsOpen"},
        {Left, "Menu/LeaderboardOpen"}}},
      {"results",
       [](FocusScene& s) { s.CrashARun(); },
       // No photo was taken, so the share control is not up.
       {{Tab, "Results/Restart"},
        {Up, "CameraButton"},
        {Up, "Results/Menu"},
        {Up, "Results/Restart"},
        {Down, "Results/Menu"},
        {Down, "CameraButton"}}},
      {"results with the rate pop-up",
       [](FocusScene& s) {
         // The tries are recorded before the crash because the offer is decided as the run ends.
         // Twelve is beyond the nine earlier tries from which the offer is made.
         s.RecordTries(12);
         s.CrashARun();
       },
       {{Right, "Results/Restart"},
        {Right, "Results/Menu"},
        {Right, "Results/BottomPopUp/PopUpRate"},
        {Right, "CameraButton"}}},
      {"garage",
       [](FocusScene& s) { s.Tap("Menu/GarageOpen"); },
       {{Down, "Garage/Back/Select"}, {Tab, "Garage/Back/Select"}, {Up, "Garage/Back/Select"}}},
      {"leaderboard",
       [](FocusScene& s) { s.OpenLeaderboard(); },
       {{Left, "Leaderboard/Back"}, {Down, "Leaderboard/Back"}}},
      {"settings",
       [](FocusScene& s) { s.Tap("Menu/SettingsOpen"); },
       {{Down, "Settings/Back"},
        {Down, "Name"},
        {Down, "Settings/Page1/Music"},
        {Right, "Settings/Page1/Sfx"},
        {Tab, "Settings/Page1/Credits"},
        {Tab, "Settings/Page1/Privacy"},
        {ShiftTab, "Settings/Page1/Credits"}}},
      {"credits",
       [](FocusScene& s) {
         // The credits control lies on the settings page, so that page has to be opened and
         // settled before it can be tapped.
         s.Tap("Menu/SettingsOpen");
         s.Tap("Settings/Page1/Credits");
       },
       {{Up, "Settings/Back"}, {Up, "Settings/Credits/Link"}, {Up, "Settings/Back"}}},
      {"privacy page",
       [](FocusScene& s) {
         s.Tap("Menu/SettingsOpen");
         s.Tap("Settings/Page1/Privacy");
       },
       {{Down, "Canvas/PrivacyPolicy/Close"}, {Tab, "Canvas/PrivacyPolicy/Close"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    FocusScene scene;
    c.reach(scene);
    EXPECT_EQ(scene.Shown(), "") << "hidden until a navigation key";
    int n = 0;
    for (const Step& step : c.steps) {
      // The first key shows the focus without moving it. On the main menu the first Down gives
      // Menu/Play and the second Menu/GarageOpen; on the results, Tab shows Restart and Up then
      // wraps to the last control, CameraButton.
      scene.Key(step.keys);
      EXPECT_EQ(scene.Shown(), step.focus) << "after key " << ++n;
    }
  }
}

TEST(MenuFocus, ReturnPressesTheFocusedControlAsATapWould) {
  struct Case {
    const char* what;
    std::function<void(FocusScene&)> reach;
    // Counted with the showing key: Down, Up, Up, Up shows PLAY, wraps back to Name, then goes to
    // CameraButton and on to SettingsOpen. On the settings page Down, Up, Up shows Back, wraps to
    // Privacy and ends on Credits.
    std::vector<std::vector<KeyCode>> moves;
    const char* state;  // of the HUD once the screens settle
    // Empty after RESTART, because that leads into a run, where no focus is shown.
    const char* focus;  // then, below "/Ui": the new screen's default control, still shown
  };
  const Case cases[] = {
      {"GARAGE", [](FocusScene&) {}, {Down, Down}, "Show Garage", "Garage/Back/Select"},
      {"SETTINGS", [](FocusScene&) {}, {Down, Up, Up, Up}, "Show Settings", "Settings/Back"},
      {"Credits",
       [](FocusScene& s) { s.Tap("Menu/SettingsOpen"); },
       {Down, Up, Up},
       "Show Credits",
       "Settings/Back"},
      {"BACK of the leaderboard",
       [](FocusScene& s) { s.OpenLeaderboard(); },
       {Down},
       "Show Main Menu",
       "Menu/Play"},
      {"RESTART", [](FocusScene& s) { s.CrashARun(); }, {Down}, "Show Tutorial", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FocusScene scene;
    c.reach(scene);
    for (const auto& keys : c.moves) scene.Key(keys);
    scene.Key(Return);
    scene.SettleScreens();
    EXPECT_EQ(scene.State(), c.state);
    EXPECT_EQ(scene.Shown(), c.focus);
  }
}

TEST(MenuFocus, ReturnWithTheFocusHiddenPressesTheDefaultControl) {
  FocusScene scene;
  scene.Key(Down);
  scene.Key(Down);  // GARAGE
  // The focus was on the garage's control, so the Return below can tell whether a hidden focus is
  // still remembered.
  scene.Click();
  EXPECT_EQ(scene.Shown(), "") << "a pointer press hides the focus";
  scene.Key(Return);
  scene.SettleScreens();
  EXPECT_EQ(scene.State(), "Show Tutorial") << "PLAY, not the garage";
}

TEST(MenuFocus, APointerPressHidesItAndTheNextKeyShowsItOnTheDefault) {
  FocusScene scene;
  scene.Tap("Menu/SettingsOpen");
  scene.Key(Down);
  scene.Key(Down);
  EXPECT_EQ(scene.Shown(), "Name");
  scene.Click();
  EXPECT_EQ(scene.Shown(), "");
  EXPECT_FALSE(scene.Ring().ActiveSelf()) << "the ring goes with it";
  // Had the old place been kept, this key would show Name or the control after it. Back proves
  // that the focus starts over.
  scene.Key(Tab);
  EXPECT_EQ(scene.Shown(), "Settings/Back");
}

TEST(MenuFocus, NothingMovesWhileTheInputIsHeldOrTheKeyboardIsOpen) {
  FocusScene scene;
  scene.Key(Down);
  // Its address is the token of the hold, so Release has to be given the same one. The value plays
  // no part.
  const int owner = 0;
  scene.game.engine.Input().Hold(&owner);
  scene.Key(Down);
  scene.Key(Return);
  EXPECT_EQ(scene.Shown(), "Menu/Play") << "held";
  scene.game.engine.Input().Release(&owner);
  // Lets the Return key go up with the hold gone, and gives a press that was merely delayed the
  // chance to show before the state is checked.
  scene.game.RunFrames(1);
  scene.SettleScreens();
  EXPECT_EQ(scene.State(), "Show Main Menu") << "Return under the hold pressed nothing";

  scene.Key(Up);
  EXPECT_EQ(scene.Shown(), "Name");
  scene.Key(Return);  // the name control opens the keyboard
  scene.game.RunFrames(1);
  ASSERT_TRUE(scene.game.engine.Input().KeyboardOpen());
  scene.Key(Down);
  scene.Key(Tab);
  EXPECT_EQ(scene.Shown(), "Name") << "the keys are the keyboard's";
  scene.Key(Return);  // finishes the name
  EXPECT_FALSE(scene.game.engine.Input().KeyboardOpen());
  // More frames after the keyboard has closed, so that a Return reaching the menu as well would
  // have time to change the screen.
  scene.game.RunFrames(1);
  scene.SettleScreens();
  EXPECT_EQ(scene.State(), "Show Main Menu") << "the keyboard's Return pressed nothing else";
  // Name is the last control, so one Down wraps to PLAY. This also shows that the focus stayed on
  // Name while the keyboard was up.
  scene.Key(Down);
  EXPECT_EQ(scene.Shown(), "Menu/Play") << "the keys move it again";
}

TEST(MenuFocus, ARunHasNoFocus) {
  FocusScene scene;
  scene.Key(Down);
  scene.Key(Return);
  scene.SettleScreens();
  ASSERT_EQ(scene.State(), "Show Tutorial");
  // Return is among the keys because with a hidden focus it presses a screen's default control. In
  // a run there is none, so the state must stay.
  for (const auto& keys : {Down, Up, Tab, Return}) {
    scene.Key(keys);
    EXPECT_EQ(scene.Focus().Focused(), nullptr);
    EXPECT_FALSE(scene.Ring().ActiveSelf());
  }
  EXPECT_EQ(scene.State(), "Show Tutorial");
}

TEST(MenuFocus, TheGaragesSidewaysKeysPickTheCarAndTheFocusFollowsItsControl) {
  FocusScene scene;
  scene.Tap("Menu/GarageOpen");
  Garage& garage = scene.game.Get("/Garage").RequireComponent<Garage>();
  ASSERT_EQ(garage.CarInFocusIdx(), 0);
  scene.Key(Down);
  scene.Key(Right);
  EXPECT_EQ(garage.CarInFocusIdx(), 1);
  // The car changes in the key's own frame, while the focus is checked one frame later, once the
  // garage's control has changed from Select to Buy.
  scene.game.RunFrames(1);
  EXPECT_EQ(scene.Shown(), "Garage/Back/Buy") << "the locked car's control";
  scene.Key(Left);
  // One Left more than needed: the first goes from car 1 to 0, the second has to stay at 0 instead
  // of jumping to the last car.
  scene.Key(Left);
  EXPECT_EQ(garage.CarInFocusIdx(), 0) << "the row does not wrap";
  scene.game.RunFrames(1);
  EXPECT_EQ(scene.Shown(), "Garage/Back/Select");
  const int last = static_cast<int>(garage.GarageCars().size()) - 1;
  // Presses Right last + 1 times from car 0, one more than it takes to get to the end, so a row
  // that wrapped would finish on car 0.
  for (int i = 0; i <= last; ++i) scene.Key(Right);
  EXPECT_EQ(garage.CarInFocusIdx(), last);
}

TEST(MenuFocus, TheRingFramesTheControlsBox) {
  FocusScene scene;
  scene.Key(Down);
  scene.game.RunFrames(1);
  engine::GameObject& play = scene.Child("Menu/Play");
  engine::GameObject& ring = scene.Ring();
  ASSERT_TRUE(ring.ActiveSelf());
  const engine::Vector3 at = play.Transform().Position();
  EXPECT_NEAR(ring.Transform().Position().x, at.x, 1e-4);
  EXPECT_NEAR(ring.Transform().Position().y, at.y, 1e-4);
  EXPECT_LT(ring.Transform().Position().z, at.z) << "in front of the control";
  // The collider's size is in the control's own units, and the lossy scale turns it into world
  // units, the measure the ring is compared in.
  const float width =
      play.RequireComponent<engine::BoxCollider>().size.x * play.Transform().LossyScale().x;
  auto& top = scene.Ring("Gold/Top").RequireComponent<engine::MeshRenderer>();
  // The top bar covers the corners too: the control's width plus a gap and a bar's thickness on
  // both the left and the right, hence each twice.
  EXPECT_NEAR(top.size.x, width + 2 * MenuFocus::Gap + 2 * MenuFocus::Thickness, 1e-4);
}

}  // namespace
}  // namespace whirlix
