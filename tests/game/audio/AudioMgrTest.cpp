// The audio manager on the real audio engine (OpenAL's loopback output, rendered on the game
// clock): the effect table, the music channel, the two switches and the global pitch.

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "engine/assets/Resources.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "game/app/Global.h"
#include "game/audio/AudioMgr.h"
#include "game/profile/UserData.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

// A root with a profile and the manager, as the game's root has them; the profile's switches
// are set before Init, as if stored.
class AudioScene {
 public:
  // The switches are parameters because Init reads them from the profile; setting them afterwards
  // would test something else. The asset paths go to the engine, which lets a test add clips of
  // its own.
  explicit AudioScene(bool sfx = true, bool music = true,
                      std::vector<std::filesystem::path> assets = {})
      : game(std::move(assets)) {
    engine::GameObject& root = game.World().CreateObject("Global");
    engine::GameObject& profileObject = game.World().CreateObject("UserData");
    profileObject.Transform().SetParent(&root.Transform(), false);
    profile = &profileObject.AddComponent<UserData>();
    profile->SetSfx(sfx);
    profile->SetMusic(music);
    engine::GameObject& audioObject = game.World().CreateObject("AudioMgr");
    audioObject.Transform().SetParent(&root.Transform(), false);
    audio = &audioObject.AddComponent<AudioMgr>();
    // The root component is added last, with both children in place, and is disabled before a
    // frame has run.
    global = &root.AddComponent<Global>();
    // The root's own start-up needs the whole game scene; here the test does its part.
    global->SetEnabled(false);
  }
  // What the root does at start-up.
  void StartUp() {
    // Init must come first: it registers the clips and applies the stored switches, and the two
    // requests after it are carried out or dropped according to those switches.
    audio->Init(*global);
    audio->PlayMusic(std::string("Music"));
    audio->PlaySoundLooped("Engine");
  }
  // Dereferences without a check, so it's for ids that Init has registered. A test that expects a
  // missing source asks SoundSource itself.
  engine::AudioSource& Source(const char* id) { return *audio->SoundSource(id); }
  engine::AudioSource& Music() { return *audio->MusicSource(); }

  // The engine's world owns the objects behind the three pointers below, so they're valid as long
  // as this member lives.
  testing::TestEngine game;
  UserData* profile = nullptr;
  AudioMgr* audio = nullptr;
  Global* global = nullptr;
};

TEST(AudioMgr, EveryClipGetsItsOwnSourceAndStartUpPlaysTheMusicAndTheEngine) {
  AudioScene scene;
  scene.StartUp();
  for (const char* id : {"Coin", "Crash", "Engine", "MetalHit", "Shutter", "Skid"}) {
    ASSERT_NE(scene.audio->SoundSource(id), nullptr) << id;
    EXPECT_GT(scene.audio->GetSoundLength(id), 0.1f) << id;
  }
  EXPECT_EQ(scene.audio->Sounds().size(), 6u);
  EXPECT_EQ(engine::Audio::Of(scene.game.engine).Output(), "loopback") << "no real device in tests";
  // Thirty frames of 1/60 s make the 0.5 s expected of the engine sound below. The tolerance of
  // 0.02 s is a little more than one frame.
  scene.game.RunFrames(30);
  EXPECT_TRUE(scene.audio->MusicPlaying());
  EXPECT_GE(scene.Music().ClipLength(), 30);
  EXPECT_TRUE(scene.audio->IsPlayingSound("Engine"));
  EXPECT_NEAR(scene.audio->GetSoundTime("Engine"), 0.5f, 0.02f);
  EXPECT_FALSE(scene.audio->IsPlayingSound("Coin"));
}

TEST(AudioMgr, StoredSwitchesApplyAtInitAndComeBackAsThePartsSay) {
  struct Case {
    const char* label;
    bool sfx, music;
  };
  // Both switches on is left out, as the test above covers it.
  for (const Case& c : {Case{"both off", false, false}, Case{"effects off", false, true},
                        Case{"music off", true, false}}) {
    AudioScene scene(c.sfx, c.music);
    scene.StartUp();
    scene.game.RunFrames(10);
    EXPECT_EQ(scene.audio->MusicPlaying(), c.music) << c.label;
    EXPECT_EQ(scene.audio->MusicId(), "Music") << c.label << ": the id is kept while music is off";
    EXPECT_EQ(scene.audio->IsPlayingSound("Engine"), c.sfx) << c.label;
    // The looping flag follows the switch because a looped request made while effects are off is
    // dropped whole, flag included.
    EXPECT_EQ(scene.Source("Engine").Loop(), c.sfx) << c.label << ": the loop request did nothing";

    // Music has an id kept from the request made while it was off, so switching it on is enough to
    // start the track. The engine sound left no such trace.
    scene.audio->SetEnableMusic(true);
    scene.audio->SetEnableSound(true);
    scene.game.RunFrames(1);
    EXPECT_TRUE(scene.audio->MusicPlaying()) << c.label;
    EXPECT_FLOAT_EQ(scene.Music().Volume(), 1) << c.label;
    // Where music was on from the start it has been playing for ten frames and goes on
    // undisturbed, so its position is checked just in the other case.
    if (!c.music) {
      EXPECT_LT(scene.Music().Time(), 0.05f) << c.label << ": from its start";
    }
    EXPECT_EQ(scene.audio->IsPlayingSound("Engine"), c.sfx)
        << c.label << ": the engine waits for the next looped request";
  }
}

TEST(AudioMgr, MusicRestartsFromItsStartAndKeepsItsVolumeUntilTheNextTrack) {
  AudioScene scene;
  scene.StartUp();
  scene.game.RunFrames(60);
  EXPECT_NEAR(scene.Music().Time(), 1, 0.05f);
  // A request for the track already playing stores the new volume without applying it, so the
  // source stays at 1 while MusicVolume says 0.4. The stored value takes effect when the track is
  // next started, here by the switch going off and on.
  scene.audio->PlayMusic(std::string("Music"), 0.4f);
  scene.game.RunFrames(1);
  EXPECT_GT(scene.Music().Time(), 1) << "the same track plays on undisturbed";
  EXPECT_FLOAT_EQ(scene.Music().Volume(), 1) << "at its old volume";
  EXPECT_FLOAT_EQ(scene.audio->MusicVolume(), 0.4f);

  scene.audio->SetEnableMusic(false);
  EXPECT_FALSE(scene.audio->MusicPlaying());
  scene.audio->SetEnableMusic(true);
  scene.game.RunFrames(1);
  EXPECT_LT(scene.Music().Time(), 0.05f) << "switched back on, it starts over";
  EXPECT_FLOAT_EQ(scene.Music().Volume(), 0.4f);

  scene.audio->StopAllSounds();
  EXPECT_TRUE(scene.audio->MusicPlaying()) << "stopping the effects leaves the music";
  // The id is taken over although no clip goes with it, and the track that was playing stops.
  scene.audio->PlayMusic(std::string("NoSuchTrack"));
  EXPECT_FALSE(scene.audio->MusicPlaying()) << "a track without a clip is silence";
  EXPECT_EQ(scene.audio->MusicId(), "NoSuchTrack");
}

TEST(AudioMgr, EffectsOffStopsThemAndOnRestartsOnlyTheLoopingOnesFromTheStart) {
  AudioScene scene;
  scene.StartUp();
  scene.audio->PlaySound("Crash");
  scene.game.RunFrames(20);
  scene.audio->SetEnableSound(false);
  EXPECT_FALSE(scene.audio->IsPlayingSound("Engine"));
  EXPECT_FALSE(scene.audio->IsPlayingSound("Crash"));
  // The flag is what a restart goes by: when effects come back, a source still marked as looping
  // plays again from its start and the others stay silent. Clearing it on switching off would lose
  // the engine sound.
  EXPECT_TRUE(scene.Source("Engine").Loop()) << "looping flags are kept";
  scene.audio->PlaySound("Coin");
  EXPECT_FALSE(scene.audio->IsPlayingSound("Coin")) << "requests while off do nothing";
  scene.audio->SetSoundVolume("Skid", 0.3f);
  EXPECT_FLOAT_EQ(scene.Source("Skid").Volume(), 0.3f) << "volume is set whatever the switch";

  scene.audio->SetEnableSound(true);
  scene.game.RunFrames(1);
  EXPECT_TRUE(scene.audio->IsPlayingSound("Engine"));
  EXPECT_LT(scene.audio->GetSoundTime("Engine"), 0.05f);
  EXPECT_FALSE(scene.audio->IsPlayingSound("Crash")) << "one-shots stay silent";
}

TEST(AudioMgr, PlaysStopsAndLoopsAsAsked) {
  AudioScene scene;
  scene.StartUp();
  scene.game.RunFrames(30);
  // The engine is looping at this point, so the request has to change a source in use: it clears
  // the flag and starts the clip over.
  scene.audio->PlaySound("Engine");
  EXPECT_FALSE(scene.Source("Engine").Loop()) << "a one-shot request turns looping off";
  scene.game.RunFrames(1);
  EXPECT_LT(scene.audio->GetSoundTime("Engine"), 0.05f) << "and starts it over";
  // With the frame before, 101 frames or about 1.68 s have passed, more than the clip's 1.5 s.
  // Were it still looping, it would be heard now.
  scene.game.RunFrames(100);  // past its 1.5 s... played once
  EXPECT_FALSE(scene.audio->IsPlayingSound("Engine"));

  scene.audio->PlaySoundLooped("Skid");
  // Seventy frames are about 1.17 s, longer than the clip, so the sound is in a later pass when
  // it's asked to finish.
  scene.game.RunFrames(70);
  EXPECT_TRUE(scene.audio->IsPlayingSound("Skid")) << "a loop plays past its length";
  scene.audio->StopLoopedOnFinish("Skid");
  EXPECT_TRUE(scene.audio->IsPlayingSound("Skid")) << "it finishes its pass";
  // One more second is enough for the pass under way to end.
  scene.game.RunFrames(60);
  EXPECT_FALSE(scene.audio->IsPlayingSound("Skid"));

  scene.audio->PlaySoundLooped("Skid");
  // Unlike StopLoopedOnFinish, this silences the sound at once. It clears the looping flag as
  // well, so switching effects off and on wouldn't bring the sound back.
  scene.audio->StopSound("Skid");
  EXPECT_FALSE(scene.audio->IsPlayingSound("Skid"));
  EXPECT_FALSE(scene.Source("Skid").Loop());
}

TEST(AudioMgr, OnePitchForEveryEffectAndTheMusic) {
  AudioScene scene;
  // The getter can be asked before Init has made any source, and answers the normal pitch.
  EXPECT_FLOAT_EQ(scene.audio->GetGlobalPitch(), 1) << "before Init";
  scene.StartUp();
  EXPECT_FLOAT_EQ(scene.audio->GetGlobalPitch(), 1);
  scene.audio->SetGlobalPitch(1.25f);
  EXPECT_FLOAT_EQ(scene.audio->GetGlobalPitch(), 1.25f);
  for (const char* id : {"Coin", "Crash", "Engine", "MetalHit", "Shutter", "Skid"}) {
    EXPECT_FLOAT_EQ(scene.Source(id).Pitch(), 1.25f) << id;
  }
  // Sixty frames are one second of game time; at a pitch of 1.25 the track has moved on by 1.25 s.
  scene.game.RunFrames(60);
  EXPECT_NEAR(scene.Music().Time(), 1.25f, 0.05f) << "the music runs at the pitch too";
}

TEST(AudioMgr, IdsAreExactAndAnUnknownOneTouchesNothing) {
  AudioScene scene;
  scene.StartUp();
  // Start-up may have logged lines of its own, so the log is emptied to count just those of the
  // two calls below.
  engine::Log::Clear();
  scene.audio->PlaySound("coin");
  scene.audio->StopSound("engine");
  // The request to stop "engine" differs in one capital, so the real engine sound must play on.
  EXPECT_TRUE(scene.audio->IsPlayingSound("Engine"));
  EXPECT_FALSE(scene.audio->IsPlayingSound("Coin"));
  int errors = 0;
  for (const std::string& line : engine::Log::Recent()) {
    if (line.find("no sound clip \"coin\"") != std::string::npos ||
        line.find("no sound clip \"engine\"") != std::string::npos) {
      ++errors;
    }
  }
  EXPECT_EQ(errors, 2);
  scene.audio->SetEnableSound(false);
  engine::Log::Clear();
  scene.audio->PlaySound("coin");
  EXPECT_TRUE(engine::Log::Recent().empty()) << "with effects off the id is not even looked up";
}

// The car asks for its sounds every frame; a clip missing from the assets is one line in the
// log, not sixty a second.
TEST(AudioMgr, AMissingClipIsReportedOnceHoweverOftenItIsAsked) {
  AudioScene scene;
  scene.StartUp();
  engine::Log::Clear();
  // No engine frame is run; the loop only repeats the calls. "Skidd" is asked for 200 times
  // through two methods, "Horn" ten times, at 0, 10 and so on up to 90.
  for (int frame = 0; frame < 100; ++frame) {
    scene.audio->SetSoundVolume("Skidd", 0.5f);
    (void)scene.audio->IsPlayingSound("Skidd");
    if (frame % 10 == 0) scene.audio->PlaySound("Horn");
  }
  std::map<std::string, int> reports;
  for (const std::string& line : engine::Log::Recent()) {
    for (const char* id : {"Skidd", "Horn"}) {
      if (line.find("no sound clip \"" + std::string(id) + "\"") != std::string::npos) ++reports[id];
    }
  }
  // Comparing the whole map checks both ids at once. A single report for "Skidd" also shows that
  // the two methods share the record of what was reported.
  EXPECT_EQ(reports, (std::map<std::string, int>{{"Horn", 1}, {"Skidd", 1}}));
}

TEST(AudioMgr, TwoClipsOfOneNameStopInitAtTheSecond) {
  testing::TempDir assets;
  std::filesystem::create_directories(assets.Path() / "Audio" / "Sounds");
  std::optional<std::filesystem::path> coin;
  // Searches the engine's own asset roots for the real clip; if several have one, the last is
  // taken.
  for (const auto& root : engine::Resources::DefaultRoots()) {
    if (std::filesystem::exists(root / "Audio/Sounds/Coin.wav")) coin = root / "Audio/Sounds/Coin.wav";
  }
  ASSERT_TRUE(coin) << "the build makes the game's sounds";
  // The copy has another extension but the same stem. Both files lead to the id "Coin", which is
  // the clash that Init must refuse.
  std::filesystem::copy_file(*coin, assets.Path() / "Audio" / "Sounds" / "Coin.wave");

  // Effects are stored as off on purpose. If EnableSound still answers true after the failure, the
  // stored switches weren't applied.
  AudioScene scene(false, true, {assets.Path()});
  try {
    scene.audio->Init(*scene.global);
    ADD_FAILURE() << "Init went through";
  } catch (const std::runtime_error& failure) {
    EXPECT_NE(std::string(failure.what()).find("\"Coin\""), std::string::npos) << failure.what();
  }
  // The clash undoes nothing: the first "Coin" keeps its source, and registration ends at the
  // second.
  EXPECT_NE(scene.audio->SoundSource("Coin"), nullptr);
  EXPECT_EQ(scene.audio->SoundSource("Crash"), nullptr) << "later clips are not registered";
  EXPECT_TRUE(scene.audio->EnableSound()) << "the switches are not applied";
}

}  // namespace
}  // namespace whirlix
