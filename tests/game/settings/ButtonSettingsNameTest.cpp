/*
 * Follows a name edit from the tap that opens the keyboard, through the preview on the label, to
 * Return, which stores the name, or Escape, which drops it. The keyboard text, the label and the
 * profile's nickname are compared at each stage, because they differ while an edit is open. A
 * frame runs between typing and reading the preview.
 */
#include "game/settings/ButtonSettingsName.h"

#include <gtest/gtest.h>

#include "SettingsScene.h"

namespace whirlix {
namespace {

using testing::SettingsScene;

TEST(ButtonSettingsName, TypedNameIsPreviewedAndStoredAsLongAsANicknameKeeps) {
  struct Case {
    const char* stored;
    const char* typed;  // null: confirmed as it opened
    const char* opensWith;
    const char* preview;
    const char* storedAfter;
    // Differs from storedAfter for an empty name: "" is stored, but the label shows "Anonymous".
    const char* labelAfter;
  } cases[] = {
      {"", nullptr, "Anonymous", "Anonymous", "Anonymous", "Anonymous"},
      {"Racer", nullptr, "Racer", "Racer", "Racer", "Racer"},
      {"Racer", "TenLetters", "Racer", "TenLetters", "TenLetters", "TenLetters"},
      {"Racer", "TwelveLetter", "Racer", "TwelveLett", "TwelveLett", "TwelveLett"},
      {"Racer", "", "Racer", "", "", "Anonymous"},
      // Cut on characters, not bytes.
      {"", "ÅngströmÅngström", "Anonymous", "ÅngströmÅn", "ÅngströmÅn", "ÅngströmÅn"},
  };
  SettingsScene scene;
  // The start-up sign-in writes the player's name on the label when it answers (after 0.3 s).
  scene.game.RunFrames(30);
  engine::Input& input = scene.game.engine.Input();
  auto& name = scene.Get<ButtonSettingsName>("/Ui/Name");
  for (auto [stored, typed, opensWith, preview, storedAfter, labelAfter] : cases) {
    SCOPED_TRACE(std::string("stored \"") + stored + "\", typed \"" + (typed ? typed : "-") + "\"");
    // One scene serves all the rows, so this overwrites the name the previous row stored. The
    // label is not reset and still shows that row's result when the keyboard opens.
    scene.Profile().SetNickName(stored);
    name.OnTapReleased();
    ASSERT_TRUE(input.KeyboardOpen());
    EXPECT_EQ(input.KeyboardText(), opensWith);
    // The typed text replaces the opening text instead of extending it: "Racer", then
    // "TenLetters", previews "TenLetters". An empty string is not null, so that row does clear the
    // keyboard.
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

TEST(ButtonSettingsName, CancelledKeyboardStoresNothingAndShowsTheLabelAsBefore) {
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
  EXPECT_EQ(label.Text(), "Racer") << "the preview goes: nothing was stored";

  // With the keyboard closed, neither later frames nor a Return may bring the cancelled "Other"
  // back to the label or the profile.
  label.SetText("Written by the HUD");
  scene.game.RunFrames(3);
  scene.Press(engine::KeyCode::Return);
  EXPECT_EQ(label.Text(), "Written by the HUD");
  EXPECT_EQ(scene.Profile().NickName(), "Racer");

  // The next edit opens with the stored name, not with the label's current text.
  name.OnTapReleased();
  EXPECT_EQ(input.KeyboardText(), "Racer");
  input.TypeText("Again");
  // No frame runs between typing and this key press, so confirming has to work without an earlier
  // preview frame.
  scene.Press(engine::KeyCode::Return);
  EXPECT_EQ(scene.Profile().NickName(), "Again");
  EXPECT_EQ(label.Text(), "Again");
}

TEST(ButtonSettingsName, ACancelledEditGoesBackToWhatTheLabelLastShowed) {
  struct Case {
    const char* stored;
    const char* shown;        // on the label when the keyboard opens
    const char* writtenMidEdit;  // by someone else while the player types, or null
    const char* after;
  } cases[] = {
      {"Racer", "Racer", nullptr, "Racer"},
      {"", "Anonymous", nullptr, "Anonymous"},
      // The sign-in answered while the player typed: its name is the one to show.
      {"", "Anonymous", "Player 7", "Player 7"},
  };
  for (auto [stored, shown, writtenMidEdit, after] : cases) {
    SCOPED_TRACE(std::string("shown \"") + shown + "\", written " +
                 (writtenMidEdit ? writtenMidEdit : "-"));
    // A fresh scene per row runs four frames at most, about 0.07 s, so the start-up sign-in has
    // not yet answered and cannot write the label itself.
    SettingsScene scene;
    auto& label = scene.Get<engine::TextMesh>("/Ui/Name");
    scene.Profile().SetNickName(stored);
    label.SetText(shown);
    scene.Get<ButtonSettingsName>("/Ui/Name").OnTapReleased();
    scene.game.engine.Input().TypeText("Typed");
    scene.game.RunFrames(1);
    if (writtenMidEdit) {
      // The next frame covers this text with the preview again, yet Escape must show "Player 7"
      // and not the "Anonymous" from when the keyboard opened.
      label.SetText(writtenMidEdit);
      scene.game.RunFrames(1);
      EXPECT_EQ(label.Text(), "Typed") << "the preview goes on while the keyboard is open";
    }
    scene.Press(engine::KeyCode::Escape);
    EXPECT_EQ(label.Text(), after);
    EXPECT_EQ(scene.Profile().NickName(), stored);
  }
}

}  // namespace
}  // namespace whirlix
