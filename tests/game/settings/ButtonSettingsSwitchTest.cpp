/*
 * Runs the same checks over the music and the effects switch, described by a table of member
 * pointers. A tap flips the value applied in the audio manager, then copies the result into the
 * profile and the label, provided the HUD is in the state "Show Settings". The last two tests
 * listen to the effect on sounds already playing, and to what returns when the switch goes on
 * again.
 */
#include <gtest/gtest.h>

#include "SettingsScene.h"
#include "game/settings/ButtonSettingsMusic.h"
#include "game/settings/ButtonSettingsSfx.h"

namespace whirlix {
namespace {

using testing::SettingsScene;

// One switch of the settings page: where it is, its label, and the two copies of its value.
struct Switch {
  const char* path;
  // The fixed start of the label, with its trailing space; the word for the new value follows, as
  // in "mUSIC off".
  const char* label;
  bool (AudioMgr::*applied)() const;
  void (AudioMgr::*apply)(bool);
  bool (UserData::*stored)() const;
  void (UserData::*store)(bool);
  // The other switch, which a tap must leave alone.
  bool (AudioMgr::*other)() const;
  // A function, because each switch has its own component type and Get needs that type at compile
  // time.
  void (*tap)(SettingsScene&);
};

const Switch Switches[] = {
    {"/Ui/Settings/Page1/Music", "mUSIC ", &AudioMgr::EnableMusic, &AudioMgr::SetEnableMusic,
     &UserData::Music, &UserData::SetMusic, &AudioMgr::EnableSound,
     [](SettingsScene& scene) {
       scene.Get<ButtonSettingsMusic>("/Ui/Settings/Page1/Music").OnTapReleased();
     }},
    {"/Ui/Settings/Page1/Sfx", "SfX ", &AudioMgr::EnableSound, &AudioMgr::SetEnableSound,
     &UserData::Sfx, &UserData::SetSfx, &AudioMgr::EnableMusic,
     [](SettingsScene& scene) {
       scene.Get<ButtonSettingsSfx>("/Ui/Settings/Page1/Sfx").OnTapReleased();
     }},
};

TEST(ButtonSettingsSwitches, TapFlipsTheAudioAndCopiesItIntoProfileAndLabel) {
  // The two copies are set apart on purpose. With audio on and the profile off, a tap gives off in
  // both: had the stored value been flipped, both would be on.
  struct Case {
    bool appliedBefore;
    bool storedBefore;
    bool after;
    const char* word;
  } cases[] = {
      {true, true, false, "off"},
      {false, false, true, "oN"},
      // The applied value is what flips and what the profile copies.
      {true, false, false, "off"},
      {false, true, true, "oN"},
  };
  for (const Switch& under : Switches) {
    SettingsScene scene;
    // The tap is ignored in other HUD states, so this has to come before the first one.
    scene.Hud().Play("Show Settings");
    AudioMgr& audio = scene.Audio();
    UserData& profile = scene.Profile();
    for (auto [appliedBefore, storedBefore, after, word] : cases) {
      SCOPED_TRACE(std::string(under.path) + (appliedBefore ? " on" : " off") + ", stored " +
                   (storedBefore ? "on" : "off"));
      (audio.*under.apply)(appliedBefore);
      (profile.*under.store)(storedBefore);
      under.tap(scene);
      EXPECT_EQ((audio.*under.applied)(), after);
      EXPECT_EQ((profile.*under.stored)(), after);
      EXPECT_EQ(scene.Label(under.path), under.label + std::string(word));
      EXPECT_TRUE((audio.*under.other)()) << "the other switch is left alone";
    }
  }
}

TEST(ButtonSettingsSwitches, ActOnlyWhileTheSettingsPageIsShown) {
  // The page stays drawn, and tappable, while it comes in and while it leaves.
  struct Case {
    const char* state;
    bool flips;
  } cases[] = {
      {"Show Settings", true},
      {"Hide Main Menu", false},
      {"Hide Settings", false},
      {"Show Credits", false},
      {"Show Main Menu", false},
  };
  for (const Switch& under : Switches) {
    for (auto [state, flips] : cases) {
      SCOPED_TRACE(std::string(under.path) + " in " + state);
      // A new scene for each state starts with both copies on. They are therefore expected off
      // after a flip and on after an ignored tap, which is `!flips`.
      SettingsScene scene;
      scene.Hud().Play(state);
      AudioMgr& audio = scene.Audio();
      under.tap(scene);
      EXPECT_EQ((audio.*under.applied)(), !flips);
      EXPECT_EQ((scene.Profile().*under.stored)(), !flips);
    }
  }
}

TEST(ButtonSettingsMusic, OffStopsTheMusicAndOnPlaysItAgain) {
  SettingsScene scene;
  scene.Hud().Play("Show Settings");
  AudioMgr& audio = scene.Audio();
  ASSERT_TRUE(audio.MusicPlaying());
  auto& music = scene.Get<ButtonSettingsMusic>("/Ui/Settings/Page1/Music");
  music.OnTapReleased();
  EXPECT_FALSE(audio.MusicPlaying());
  // The fixture's car keeps this loop running, which shows that the music switch does not reach
  // the effects.
  EXPECT_TRUE(audio.IsPlayingSound("Engine")) << "effects go on";
  music.OnTapReleased();
  EXPECT_TRUE(audio.MusicPlaying());
  EXPECT_EQ(audio.MusicId(), "Music");
}

TEST(ButtonSettingsSfx, OffStopsEveryEffectAndOnBringsBackTheLoopedOnes) {
  SettingsScene scene;
  scene.Hud().Play("Show Settings");
  AudioMgr& audio = scene.Audio();
  // Adds a one-shot effect beside the looped "Engine". Off silences both, but only the loop has a
  // reason to sound again when effects return.
  audio.PlaySound("Coin");
  ASSERT_TRUE(audio.IsPlayingSound("Engine"));
  auto& sfx = scene.Get<ButtonSettingsSfx>("/Ui/Settings/Page1/Sfx");
  sfx.OnTapReleased();
  EXPECT_FALSE(audio.IsPlayingSound("Engine"));
  EXPECT_FALSE(audio.IsPlayingSound("Coin"));
  EXPECT_TRUE(audio.MusicPlaying()) << "the music goes on";
  sfx.OnTapReleased();
  EXPECT_TRUE(audio.IsPlayingSound("Engine"));
  EXPECT_FALSE(audio.IsPlayingSound("Coin")) << "one-shot effects stay silent";
}

}  // namespace
}  // namespace whirlix
