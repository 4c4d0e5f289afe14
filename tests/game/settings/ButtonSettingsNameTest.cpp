#include "game/settings/ButtonSettingsName.h"

#include <gtest/gtest.h>

#include "SettingsScene.h"

namespace whirlix {
namespace {

using testing::SettingsScene;

TEST(ButtonSettingsName, TypedNameIsPreviewedShortAndStoredWhole) {
  struct Case {
    const char* stored;
    const char* typed;  // null: confirmed as it opened
    const char* opensWith;
    const char* preview;
    const char* storedAfter;
    const char* labelAfter;
  } cases[] = {
      {"", nullptr, "Anonymous", "Anonymous", "Anonymous", "Anonymous"},
      {"Racer", nullptr, "Racer", "Racer", "Racer", "Racer"},
      {"Racer", "TenLetters", "Racer", "TenLetters", "TenLetters", "TenLetters"},
      {"Racer", "TwelveLetter", "Racer", "TwelveLett", "TwelveLetter", "TwelveLetter"},
      {"Racer", "", "Racer", "", "", "Anonymous"},
      // Cut on characters, not bytes.
      {"", "ÅngströmÅngström", "Anonymous", "ÅngströmÅn", "ÅngströmÅngström", "ÅngströmÅngström"},
  };
  SettingsScene scene;
  // The start-up sign-in writes the player's name on the label when it answers (after 0.3 s).
  scene.game.RunFrames(30);
  engine::Input& input = scene.game.engine.Input();
  auto& name = scene.Get<ButtonSettingsName>("/Ui/Name");
  for (auto [stored, typed, opensWith, preview, storedAfter, labelAfter] : cases) {
    SCOPED_TRACE(std::string("stored \"") + stored + "\", typed \"" + (typed ? typed : "-") + "\"");
    scene.Profile().SetNickName(stored);
    name.OnTapReleased();
    ASSERT_TRUE(input.KeyboardOpen());
    EXPECT_EQ(input.KeyboardText(), opensWith);
    if (typed) input.TypeText(typed);
    scene.game.RunFrames(1);
    EXPECT_EQ(scene.Label("/Ui/Name"), preview);
    EXPECT_EQ(scene.Profile().NickName(), stored) << "nothing is stored while typing";

    scene.Press(engine::KeyCode::Return);
    EXPECT_FALSE(input.KeyboardOpen());
    EXPECT_EQ(scene.Profile().NickName(), storedAfter);
    EXPECT_EQ(scene.Label("/Ui/Name"), labelAfter);
    scene.game.RunFrames(1);
    EXPECT_EQ(scene.Label("/Ui/Name"), labelAfter) << "the preview has ended";
  }
}

TEST(ButtonSettingsName, CancelledKeyboardStoresNothingAndLetsTheLabelGo) {
  SettingsScene scene;
  engine::Input& input = scene.game.engine.Input();
  auto& name = scene.Get<ButtonSettingsName>("/Ui/Name");
  auto& label = scene.Get<engine::TextMesh>("/Ui/Name");
  scene.Profile().SetNickName("Racer");
  label.SetText("Racer");

  scene.Press(engine::KeyCode::Return);
  EXPECT_EQ(label.Text(), "Racer") << "Return with no keyboard does nothing";

  name.OnTapReleased();
  input.TypeText("Other");
  scene.game.RunFrames(1);
  EXPECT_EQ(label.Text(), "Other");
  scene.Press(engine::KeyCode::Escape);
  EXPECT_FALSE(input.KeyboardOpen());
  EXPECT_EQ(scene.Profile().NickName(), "Racer");
  EXPECT_EQ(label.Text(), "Other") << "the last preview stays";

  label.SetText("Written by the HUD");
  scene.game.RunFrames(3);
  scene.Press(engine::KeyCode::Return);
  EXPECT_EQ(label.Text(), "Written by the HUD");
  EXPECT_EQ(scene.Profile().NickName(), "Racer");

  name.OnTapReleased();
  EXPECT_EQ(input.KeyboardText(), "Racer");
  input.TypeText("Again");
  scene.Press(engine::KeyCode::Return);
  EXPECT_EQ(scene.Profile().NickName(), "Again");
  EXPECT_EQ(label.Text(), "Again");
}

}  // namespace
}  // namespace whirlix
