// The HUD's animation controller (controllers/Ui.json) on the game scene: where each screen
// move leads by its parameters and exit times, the results states and their tag, the score's
// flash on its own layer, and that every state settles.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/flow/FlowScene.h"
#include "game/flow/Screens.h"

namespace whirlix {
namespace {

using testing::FlowScene;

// Every screen group the controller shows and hides.
const char* const Screens[] = {"Menu",        "Tutorial/Hint", "Results", "Garage",
                               "Leaderboard", "Rank",          "Settings"};

// The screens up in the scene, by the controller's groups.
std::set<std::string> Shown(FlowScene& scene) {
  // Only a group's own active flag is read, not its parents'. A set compares without regard to
  // order, and a path that does not exist makes Child throw, so a renamed group cannot pass as a
  // hidden one.
  std::set<std::string> shown;
  for (const char* screen : Screens) {
    if (scene.Child(screen).ActiveSelf()) shown.insert(screen);
  }
  return shown;
}

TEST(UiController, StartsOnTheMainMenu) {
  FlowScene scene;
  EXPECT_EQ(scene.State(), "Show Main Menu");
  EXPECT_EQ(Shown(scene), std::set<std::string>{"Menu"});
  // The name is not one of the groups in Screens, so Shown does not report it and it needs a check
  // of its own.
  EXPECT_TRUE(scene.Child("Name").ActiveSelf());
}

TEST(UiController, LeavingTheMainMenuGoesWhereTheParametersSay) {
  // At most one parameter is set in a case. With none set the menu gives way to the score, which
  // belongs to no group, hence the empty set.
  struct Case {
    const char* parameter;  // null: none set
    const char* state;
    std::set<std::string> shown;
  } cases[] = {
      {"Show Garage", "Show Garage", {"Garage"}},
      {"Show Leaderboard", "Show Leaderboard", {"Leaderboard", "Rank"}},
      {"Show Settings", "Show Settings", {"Settings"}},
      {"Show Tutorial", "Show Tutorial", {"Tutorial/Hint"}},
      {nullptr, "Show Score", {}},
  };
  for (const Case& c : cases) {
    FlowScene scene;
    if (c.parameter) scene.Screens().SetBool(c.parameter, true);
    scene.Screens().Play("Hide Main Menu");
    // One frame is too short for the 15-frame move, so the hiding state must still be current. The
    // 20 frames after it cover the rest of the move and the transition that reads the parameters.
    scene.game.RunFrames(1);
    EXPECT_EQ(scene.State(), "Hide Main Menu") << c.state << ": the menu moves out first";
    scene.SettleScreens();
    EXPECT_EQ(scene.State(), c.state);
    EXPECT_EQ(Shown(scene), c.shown) << c.state;
  }
}

TEST(UiController, TheGarageComesFirstWhenTheTutorialFlagIsLeftOver) {
  FlowScene scene;
  // With both flags true, two ways out of "Hide Main Menu" are open at once, and the result shows
  // which one the controller prefers.
  scene.Screens().SetBool("Show Tutorial", true);
  scene.Screens().SetBool("Show Garage", true);
  scene.Screens().Play("Hide Main Menu");
  scene.SettleScreens();
  EXPECT_EQ(scene.State(), "Show Garage");
}

TEST(UiController, TheWreckHoldsTheScreenBeforeTheCardComesIn) {
  // "Show Results" is up (tagged "Results") from the crash's frame, but for at least 0.6 s
  // nothing of the results is drawn: the player sees the wreck and its smoke. Then the card
  // comes in, smaller than the screen and above its lower middle, where the car is drawn.
  FlowScene scene;
  scene.Screens().Play("Show Results");
  int frame = 0;
  // The checks run before each frame, so the first pass sees the state as Play left it. At the end
  // the counter holds the frames that passed before the card became active, about 42 by
  // CrashBeatFrames. The bound of 65 ends the loop even if the card stays away, and the checks
  // below then fail.
  for (; frame < FlowScene::ResultsInFrames && !scene.Child("Results").ActiveSelf(); ++frame) {
    ASSERT_EQ(scene.Screens().CurrentStateTag(), "Results");
    // The tag already says "Results" here, so ShownScreen cannot go by the tag alone: it has to
    // wait for the card.
    ASSERT_EQ(ShownScreen(scene.Screens()), Screen::None) << "no results control acts yet";
    scene.game.RunFrames(1);
  }
  EXPECT_GE(frame, 36) << "0.6 s at 60 frames a second";
  EXPECT_LE(frame, 60) << "but not a second";
  ASSERT_TRUE(scene.Child("Results").ActiveSelf());
  EXPECT_EQ(ShownScreen(scene.Screens()), Screen::Results);
  // The card is still moving when it becomes active. Its scale and height are read only after the
  // 15-frame move has ended.
  scene.game.RunFrames(FlowScene::ScreenMoveFrames);
  engine::Transform& card = scene.Child("Results").Transform();
  EXPECT_LT(card.LocalScale().x, 0.9f);
  EXPECT_GT(card.LocalPosition().y, 0.5f) << "lifted clear of the car";
}

TEST(UiController, TheResultsSettleByPhotoAndPopUp) {
  // With both flags set the photo is only a stop on the way and the pop-up's state is where the
  // screen rests. That is why the visited states are checked as well as the last one.
  struct Case {
    bool photo, popUp;
    const char* rests;
  } cases[] = {{false, false, "Show Results"},
               {true, false, "Put Photo Inside"},
               {false, true, "Show Video Ads"},
               {true, true, "Show Video Ads"}};
  for (const Case& c : cases) {
    std::string label =
        std::string("photo ") + (c.photo ? "yes" : "no") + ", pop-up " + (c.popUp ? "yes" : "no");
    FlowScene scene;
    scene.Screens().SetBool("Show Radar Photo", c.photo);
    scene.Screens().SetBool("Show Bottom PopUp", c.popUp);
    scene.Screens().Play("Show Results");
    std::set<std::string> visited{scene.State()};
    // The last move ends after 0.95 + 0.25 + 0.25 = 1.45 s, or 87 frames, so 100 frames leave 13
    // to spare. The tag is checked in every one of them, since a gap between two results states
    // would make the results look closed for a moment.
    for (int frame = 0; frame < FlowScene::ResultsSettleFrames; ++frame) {
      scene.game.RunFrames(1);
      visited.insert(scene.State());
      ASSERT_EQ(scene.Screens().CurrentStateTag(), "Results") << label << ", " << scene.State();
    }
    EXPECT_EQ(scene.State(), c.rests) << label;
    EXPECT_EQ(visited.contains("Put Photo Inside"), c.photo) << label;
    EXPECT_EQ(Shown(scene), std::set<std::string>{"Results"}) << label;
    EXPECT_EQ(scene.Child("Results/Photo").ActiveSelf(), c.photo) << label;
    EXPECT_EQ(scene.Child("Results/BottomPopUp").ActiveSelf(), c.popUp) << label;
  }
}

TEST(UiController, HidingTheResultsLeadsToTheMenuOrANewRun) {
  struct Case {
    bool mainMenu, tutorial;
    const char* state;
    std::set<std::string> shown;
  } cases[] = {{true, false, "Show Main Menu", {"Menu"}},
               {true, true, "Show Main Menu", {"Menu"}},
               {false, true, "Show Tutorial", {"Tutorial/Hint"}},
               {false, false, "Show Score", {}}};
  for (const Case& c : cases) {
    FlowScene scene;
    scene.Screens().Play("Show Results");
    scene.SettleScreens();
    // Both parameters are set before the hiding state starts, because its exit is chosen by them.
    // The second case sets both: the menu wins over the tutorial.
    scene.Screens().SetBool("Show Main Menu", c.mainMenu);
    scene.Screens().SetBool("Show Tutorial", c.tutorial);
    scene.Screens().Play("Hide Results");
    // No frame has run since Play, so the tag must be gone as soon as the hiding starts, not when
    // it ends.
    EXPECT_EQ(scene.Screens().CurrentStateTag(), "") << c.state << ": leaving is not 'up'";
    scene.SettleScreens();
    EXPECT_EQ(scene.State(), c.state);
    EXPECT_EQ(Shown(scene), c.shown) << c.state;
  }
}

TEST(UiController, ClosedScreensGoBackWhereTheyCameFrom) {
  struct Case {
    const char* open;
    const char* close;
    const char* back;
    const char* screen;  // shown while open, hidden once closed
  } cases[] = {
      {"Show Garage", "Hide Garage", "Show Main Menu", "Garage"},
      {"Show Leaderboard", "Hide Leaderboard", "Show Main Menu", "Leaderboard"},
      {"Show Settings", "Hide Settings", "Show Main Menu", "Settings"},
      {"Show Credits", "Hide Credits", "Show Settings", "Settings/Credits"},
  };
  for (const Case& c : cases) {
    FlowScene scene;
    // Only the credits need this, as their page lies under "Settings" and counts as active in the
    // hierarchy only while its parent is up. In the other cases the next Play replaces this state
    // before a frame runs.
    scene.Screens().Play("Show Settings");  // the credits page opens from the settings
    scene.Screens().Play(c.open);
    scene.SettleScreens();
    // Twenty frames are longer than the opening move, so a state that left by itself would be
    // caught here.
    EXPECT_EQ(scene.State(), c.open) << "it rests there";
    EXPECT_TRUE(scene.Child(c.screen).ActiveInHierarchy()) << c.open;
    scene.Screens().Play(c.close);
    scene.SettleScreens();
    EXPECT_EQ(scene.State(), c.back) << c.close;
    EXPECT_FALSE(scene.Child(c.screen).ActiveSelf()) << c.close;
  }
}

TEST(UiController, TheCreditsTakeThePlaceOfTheSettingsPage) {
  FlowScene scene;
  scene.Screens().Play("Show Settings");
  scene.SettleScreens();
  // Both pages are children of "Settings", which Shown sees as a single group, so the swap has to
  // be checked on the pages themselves.
  EXPECT_TRUE(scene.Child("Settings/Page1").ActiveSelf());
  EXPECT_FALSE(scene.Child("Settings/Credits").ActiveSelf());
  scene.Screens().Play("Show Credits");
  scene.SettleScreens();
  EXPECT_FALSE(scene.Child("Settings/Page1").ActiveSelf());
  EXPECT_TRUE(scene.Child("Settings/Credits").ActiveSelf());
}

TEST(UiController, TheMainMenuComesBackStraightFromTheResults) {
  FlowScene scene;
  scene.Screens().SetBool("Show Bottom PopUp", true);
  scene.Screens().Play("Show Results");
  scene.SettleScreens();
  scene.Screens().Play("Show Main Menu");
  // The menu is played directly, without "Hide Results" before it, and a single frame must be
  // enough to put the results away.
  scene.game.RunFrames(1);
  EXPECT_EQ(Shown(scene), std::set<std::string>{"Menu"});
}

TEST(UiController, TheCheckpointFlashRunsOnItsOwnLayer) {
  FlowScene scene;
  engine::Animator& screens = scene.Screens();
  const auto& layers = screens.Controller()->layers;
  int checkLayer = -1;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (layers[i].name == "Check Layer") checkLayer = static_cast<int>(i);
  }
  // The index stays -1 when no layer has the name, and 0 is the base layer. Both are refused
  // before the index is used in Play.
  ASSERT_GT(checkLayer, 0) << "a layer of its own beside the base layer";
  screens.Play("Show Score");
  screens.Play("Checkpoint", checkLayer);
  scene.game.RunFrames(1);
  EXPECT_EQ(scene.State(), "Show Score") << "the screen stays";
  EXPECT_GT(scene.Child("Score").Transform().LocalScale().x, 1.0f) << "the score flashes";
  // The flash has to end within these frames and give the score back its exact size, or repeated
  // checkpoints would leave it enlarged.
  scene.SettleScreens();
  EXPECT_EQ(screens.CurrentStateName(checkLayer), "Idle");
  EXPECT_EQ(scene.Child("Score").Transform().LocalScale(), engine::Vector3::One());
}

TEST(UiController, EveryStateSettles) {
  FlowScene scene;
  const engine::AnimatorLayer& base = scene.Screens().Controller()->layers[0];
  for (const engine::AnimatorState& state : base.states) {
    scene.Screens().Play(state.name);
    // No parameter is set here, so each state follows its default exits. Forty frames allow for
    // two moves in a row, such as a hiding state and the screen it leads to; the state must then
    // be the same 20 frames later. The name is kept as a copy because State returns a reference.
    scene.game.RunFrames(2 * FlowScene::ScreenMoveFrames);
    std::string settled = scene.State();
    scene.SettleScreens();
    EXPECT_EQ(scene.State(), settled) << "from " << state.name;
    EXPECT_FALSE(settled.starts_with("Hide")) << "from " << state.name << " to " << settled;
  }
}

}  // namespace
}  // namespace whirlix
