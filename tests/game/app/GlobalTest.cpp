/*
 * Loads the game's scenes into a test engine, steps it frame by frame and checks what the root
 * object, its modules, the HUD and the splash screen have done by then. The order of loading,
 * stepping and checking carries the meaning: some effects show at once, others only after the next
 * frame or once a simulated answer has come. Social data goes from the local games service through
 * the social module to the HUD, so those tests set up the service at one end and read the HUD at
 * the other.
 */
#include "game/app/Global.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "game/ads/Ads.h"
#include "game/app/HudSplashScreen.h"
#include "game/audio/AudioMgr.h"
#include "game/driving/Player.h"
#include "game/flow/Ui.h"
#include "game/profile/UserData.h"
#include "game/social/Soc.h"
#include "game/social/SocGPGS.h"
#include "game/social/SocialSteps.h"
#include "game/util/Utils.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

// A loaded scene after its first frame. Each accessor looks its object up again by path, so after
// a load it gives what stands there now, not what stood there when the scene was made.
struct GameScene {
  testing::TestEngine game;
  // The overrides reach the engine before the scene is loaded, so a setting such as social.signin
  // already holds when the modules start.
  explicit GameScene(const std::string& scene = "MainMenu",
                     std::vector<std::pair<std::string, std::string>> overrides = {})
      : game({testing::TestData("game-app")}, std::move(overrides)) {
    game.engine.LoadSceneNow(scene);
    game.RunFrames(1);
  }
  Global& Root() { return game.Get("/Global").RequireComponent<Global>(); }
  Ui& Hud() { return game.Get("/Ui").RequireComponent<Ui>(); }
  Soc& Social() { return *Root().Social(); }
};

TEST(Global, StartUpBringsTheGameUp) {
  // The advert override is passed only by the two tests that check the banner.
  GameScene scene("MainMenu", {testing::StandInAdverts});
  Global& root = scene.Root();
  EXPECT_TRUE(Global::Created());
  EXPECT_TRUE(root.GameObject().KeepsAcrossLoads());
  for (const char* child : {"AudioMgr", "ServerData", "UserData", "Social", "Utils"}) {
    EXPECT_NE(root.Transform().Find(child), nullptr) << child;
  }
  EXPECT_NE(root.AudioMgr(), nullptr);
  EXPECT_NE(root.ServerData(), nullptr);
  EXPECT_NE(root.UserData(), nullptr);
  EXPECT_NE(root.Utils(), nullptr);
  ASSERT_NE(root.Player(), nullptr) << "the garage made the car";
  EXPECT_EQ(root.Player()->GameObject().Name(), "Roadster(Clone)");
  // The list must hold exactly the one board, so a second configured board would fail here too.
  EXPECT_EQ(root.Social()->LeaderboardsIds(),
            std::vector<std::string>{root.Social()->LeaderboardInfamousDrivers()});
  EXPECT_EQ(root.Social()->LeaderboardInfamousDrivers(), "CgkIwhirlix0EAIQAQ") << "from game.json";
  AudioMgr& audio = *root.AudioMgr();
  EXPECT_EQ(audio.MusicId(), "Music");
  EXPECT_TRUE(audio.MusicPlaying());
  ASSERT_TRUE(audio.Sounds().contains("Engine"));
  EXPECT_TRUE(audio.Sounds().at("Engine").loop);
  EXPECT_EQ(scene.game.World().AmbientLight(), (engine::Color{0.3f, 0.3f, 0.3f, 0.3f}));
  Ads& ads = Ads::Instance(scene.game.engine);
  EXPECT_TRUE(ads.BannerVisible());
  EXPECT_TRUE(ads.InterstitialCached());
}

TEST(Global, ASecondRootRemovesItselfWithItsChildren) {
  GameScene scene;
  Global& first = scene.Root();
  // Kept as a plain pointer to compare after the reload: the modules must be the same objects, not
  // equal new ones.
  UserData* profile = first.UserData();
  // Loading the game scene again brings a second "Global" with its own modules.
  scene.game.engine.LoadSceneNow("MainMenu");
  scene.game.RunFrames(1);
  // Roots are counted by walking the top level, because a lookup by path hands back a single
  // object and could not show a leftover copy.
  std::vector<engine::GameObject*> roots;
  for (engine::Transform* top : scene.game.World().TopLevelTransforms()) {
    if (top->GameObject().Name() == "Global") roots.push_back(&top->GameObject());
  }
  ASSERT_EQ(roots.size(), 1u);
  EXPECT_EQ(roots.front(), &first.GameObject());
  EXPECT_EQ(first.UserData(), profile);
  // Five is AudioMgr, ServerData, UserData, Social and Utils; more would mean that the copy's
  // children had been taken over.
  EXPECT_EQ(first.Transform().ChildCount(), 5);
  // Counted over the whole world, so a module that came loose from the removed copy would be found
  // as well.
  int profiles = 0;
  scene.game.World().ForEachObject([&](engine::GameObject& object) {
    if (object.GetComponent<UserData>()) ++profiles;
  });
  EXPECT_EQ(profiles, 1) << "the copy's modules went with it";
}

TEST(Global, ATopLevelModuleReplacesTheRootsChild) {
  GameScene scene("TopLevelModule");
  Global& root = scene.Root();
  engine::Transform* child = root.Transform().Find("UserData");
  ASSERT_NE(child, nullptr);
  // Old and new child share the name UserData, so only the tag tells which of them is now under
  // the root.
  EXPECT_EQ(child->GameObject().Tag(), "Replacement");
  EXPECT_EQ(root.UserData(), child->GameObject().GetComponent<UserData>());
  // The module has been moved under the root, not copied: nothing of that name stays at the top
  // level.
  EXPECT_EQ(scene.game.World().FindTopLevel("UserData"), nullptr);
  EXPECT_EQ(root.Transform().ChildCount(), 5) << "the old child was destroyed at once";
  EXPECT_LT(engine::Vector3::Distance(child->Position(), {1, 2, 3}), 1e-6f) << "world placement kept";
}

TEST(Global, AudioMgrAnswersNoneWithoutItsChild) {
  // No scene is loaded here, so the root is created bare and has no modules under it. The plain
  // accessors then answer null, while the Require form throws.
  testing::TestEngine game;
  engine::GameObject& object = game.World().CreateObject("Global");
  Global& root = object.AddComponent<Global>();
  EXPECT_EQ(root.AudioMgr(), nullptr);
  EXPECT_EQ(root.ServerData(), nullptr);
  EXPECT_THROW(root.RequireAudioMgr(), std::logic_error);
}

TEST(Global, AuthenticatedNameIsShortenedPastTwelveCharacters) {
  // Twelve characters pass unchanged; the thirteenth brings the cut to the first twelve plus three
  // dots, so the shown text can be fifteen long. In the last row the twelve kept characters take
  // fifteen bytes in UTF-8, so a cut by bytes would give a shorter name.
  struct Case {
    const char* name;
    const char* shown;
  } cases[] = {
      {"Twelve_Chars", "Twelve_Chars"},
      {"Thirteen_Char", "Thirteen_Cha..."},
      {"", ""},
      {"ÅngströmÅngström", "ÅngströmÅngs..."},  // cut on characters, not bytes
  };
  GameScene scene;
  engine::LocalGamesService& service = testing::LocalService(scene.game);
  std::string name;
  // The callback captures the variable by reference, so assigning to name is enough to change what
  // the next sign-in reports.
  service.SetLocalPlayerName([&] { return name; });
  for (auto [given, shown] : cases) {
    name = given;
    scene.Social().Init();
    scene.game.RunFrames(30);  // the sign-in answers after 0.3 s
    EXPECT_EQ(scene.Hud().PlayerName(), shown) << given;
  }
  // Every earlier start-up run has ended before the failing sign-in.
  scene.game.RunFrames(testing::SocialSettleFrames);
  // This text is neither an earlier name nor the service's new one, so a write of either would
  // show.
  scene.Hud().SetPlayerName("kept");
  name = "Other";
  service.SetSignIn(engine::LocalGamesService::SignIn::Fail);
  scene.Social().Init();
  scene.game.RunFrames(30);  // answered, and the run's next check still ahead
  EXPECT_EQ(scene.Hud().PlayerName(), "kept") << "a failed sign-in changes nothing here";
}

TEST(Global, FailedSocialStartShowsAnonymous) {
  // The successful row is the control: the name set by hand survives the end of the start-up
  // there, so the anonymous name must come from the failure.
  for (const char* signIn : {"ok", "fail"}) {
    GameScene scene("MainMenu", {{"social.signin", signIn}});
    scene.game.RunFrames(30);  // the sign-in has answered
    // Set after the sign-in has answered, as an answer that came later would overwrite it with the
    // service's own name.
    scene.Hud().SetPlayerName("Driver");
    scene.game.RunFrames(testing::SocialSettleFrames);  // the start-up has ended
    EXPECT_EQ(scene.Hud().PlayerName(), std::string(signIn) == "ok" ? "Driver" : "ANoNYMoUS")
        << "sign-in " << signIn;
  }
}

TEST(Global, LeaderboardUpdatesReachTheHud) {
  GameScene scene;
  Soc& social = scene.Social();
  const std::string board = social.LeaderboardInfamousDrivers();
  engine::LocalGamesService& service = testing::LocalService(scene.game);
  std::string me = service.LocalPlayerId();
  // The local player is left out of this board at first, which gives a page with two rows and no
  // rank for the player.
  nlohmann::json players = {{{"id", "u1"}, {"name", "Ann"}, {"scores", {{board, 30}}}},
                            {{"id", "u2"}, {"name", "Bob"}, {"scores", {{board, 20}}}}};
  // On another board the player ranks 9th.
  for (int i = 1; i <= 8; ++i) {
    // Scores 101 to 108 all beat the player's 50 on this board, so eight rows stand above and the
    // rank is 9.
    players.push_back({{"id", "o" + std::to_string(i)}, {"name", "O"}, {"scores", {{"SomethingElse", 100 + i}}}});
  }
  players.push_back({{"id", me}, {"name", "Me"}, {"scores", {{"SomethingElse", 50}}}});
  service.Seed({{"players", players}});

  // Before any page has come, a refresh that fails (signed out) leaves the HUD as it is.
  scene.Hud().SetHighScores({{"x", "Earlier", 1, 1}});
  auto& cache = *scene.Root().Social()->GameObject().GetComponent<SocGPGS>();
  // Only one frame has run, so the sign-in has not answered yet and this load is bound to fail.
  cache.UpdateLeaderboard(board);
  ASSERT_TRUE(testing::RunUntil(scene.game, [&] { return cache.LeaderboardUpdateInProgress().empty(); }));
  scene.game.RunFrames(61);  // the refresh's listener
  ASSERT_FALSE(social.GetLeaderboard(board)) << "the load failed";
  ASSERT_EQ(scene.Hud().HighScores().size(), 1u) << "no board fetched yet: nothing changes";
  EXPECT_EQ(scene.Hud().Rank(), 0);

  // The start-up sequence's refresh brings the page; the player has no row on it.
  ASSERT_TRUE(testing::RunUntil(scene.game, [&] { return social.GetLeaderboard(board).has_value(); }));
  scene.game.RunFrames(61);
  // The fetched page replaces the earlier row instead of being added to it: two rows, not three.
  ASSERT_EQ(scene.Hud().HighScores().size(), 2u);
  EXPECT_EQ(scene.Hud().HighScores()[1].name, "Bob");
  EXPECT_EQ(scene.Hud().Rank(), 0) << "rank unknown: the rank line is left as it was";

  cache.UpdateLeaderboard("SomethingElse");
  scene.game.RunFrames(testing::SocialSettleFrames);
  int otherRank = 0;
  // The other board's rank is checked in the cache first; otherwise an unchanged HUD could just
  // mean that the board had never been loaded.
  ASSERT_TRUE(social.GetPlayerRank("SomethingElse", otherRank));
  EXPECT_EQ(otherRank, 9);
  EXPECT_EQ(scene.Hud().HighScores()[1].name, "Bob") << "other boards are ignored";
  EXPECT_EQ(scene.Hud().Rank(), 0);

  // A score of 25 falls between Ann's 30 and Bob's 20, so the player takes rank 2 of 3 and the row
  // at index 1.
  social.ReportScore(board, 25);
  scene.game.RunFrames(testing::SocialSettleFrames);
  EXPECT_EQ(scene.Hud().Rank(), 2);
  EXPECT_EQ(scene.Hud().RankOutOf(), 3u);
  ASSERT_EQ(scene.Hud().HighScores().size(), 3u);
  EXPECT_EQ(scene.Hud().HighScores()[1].name, "Anonymous") << "the player, named after the profile";
}

TEST(Global, LoadLevelStopsEveryEffectAndLoadsAtTheEndOfTheFrame) {
  GameScene scene;
  Global& root = scene.Root();
  // Stopping the effects takes hold within the call, while the scene changes only in the next
  // frame. The checks before RunFrames depend on that gap.
  root.LoadLevel("Splash");
  EXPECT_TRUE(root.AudioMgr()->MusicPlaying()) << "the music plays on through a load";
  EXPECT_FALSE(root.AudioMgr()->Sounds().at("Engine").playing);
  EXPECT_EQ(scene.game.engine.SceneName(), "MainMenu") << "not yet";
  scene.game.RunFrames(1);
  EXPECT_EQ(scene.game.engine.SceneName(), "Splash");
  // The menu's HUD belonged to the old scene and goes with it, unlike the root, which is kept
  // across loads.
  EXPECT_EQ(scene.game.World().Find("/Ui"), nullptr);
  EXPECT_EQ(&scene.Root(), &root) << "the root survives the load";
}

TEST(HudSplashScreen, PreparesTheDeviceAndLoadsOnceTheDelayIsBelowZero) {
  testing::TestEngine game({}, {testing::StandInAdverts});
  // Frames of 1/16 s (exact in binary) reach exactly zero after sixteen frames.
  game.SetFrameDuration(0.0625f);
  game.engine.LoadSceneNow("Splash");
  game.RunFrames(1);
  EXPECT_EQ(game.engine.Application().SleepTimeout(), engine::Application::SleepTimeoutNever);
  EXPECT_EQ(game.engine.Application().TargetFrameRate(), 60);
  EXPECT_TRUE(Ads::Instance(game.engine).BannerVisible());
  // With the frame above this makes sixteen, and 16 x 0.0625 s is the whole one-second delay. The
  // remainder is then zero, and the seventeenth frame takes it to -0.0625, which loads the game.
  game.RunFrames(15);
  EXPECT_EQ(game.engine.SceneName(), "Splash") << "a remainder of exactly zero does not load";
  game.RunFrames(1);
  EXPECT_EQ(game.engine.SceneName(), "MainMenu");
  EXPECT_NE(game.World().Find("/Ads"), nullptr) << "the advert singleton lives on";
  EXPECT_EQ(game.World().Find("SplashScreen"), nullptr);
}

TEST(HudSplashScreen, SceneValuesOverrideTheDefaults) {
  testing::TestEngine game;
  game.SetFrameDuration(0.1f);
  game.engine.LoadSceneNow("Splash");
  auto& splash = game.Get("SplashScreen").RequireComponent<HudSplashScreen>();
  // Set between the load and the first frame, before any of the delay has been counted. Two frames
  // of 0.1 s take 0.15 to 0.05 and then to -0.05.
  splash.loadGameAfterSec = 0.15f;
  splash.loadLevel = "Splash";
  // The scene loads itself again, so its name cannot show that a load took place. The reference
  // does: it reports the first component gone. The plain reference above must not be used after
  // that.
  engine::Ref<HudSplashScreen> first(&splash);
  game.RunFrames(1);
  EXPECT_FALSE(first.IsGone()) << "0.05 s left";
  game.RunFrames(1);
  EXPECT_EQ(game.engine.SceneName(), "Splash");
  EXPECT_TRUE(first.IsGone()) << "the scene named by the component was loaded in its place";
}

}  // namespace
}  // namespace whirlix
