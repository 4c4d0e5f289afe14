// Adverts through a scripted session of the real program: the bottom banner in the menus and
// gone while the privacy page is open; after a crash the menu control brings the interstitial
// over the whole screen with the game's audio held until its close control is tapped; a second
// return to the menu in the same run of the program shows none (only one was ever loaded); the
// back key over the interstitial closes it and does not also leave the main menu beneath.
//
// Timings the script leans on: the main menu is up from frame 61 and the interstitial asked for
// at start-up is ready 30 frames later. A run's screen is up about 15 frames after PLAY; Right
// pressed 20 frames after PLAY slides the car from the start line over the rim about 75 frames
// later, and the results card with its controls comes 42 frames (0.7 s) after the crash: about
// 140 frames after PLAY.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/Program.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* Interstitial = "ca-app-pub-3940256099942544/1033173712";
// The desktop's stand-in adverts, which players do not see.
constexpr const char* StandIn = "ads.enabled=true";

// One headless launch: script lines, and dumps by name.
class Session {
 public:
  // Keeps a copy of the path only, so the TempDir must be declared before the session and outlive
  // it.
  explicit Session(const testing::TempDir& sandbox) : folder(sandbox.Path()) {}

  // Nothing runs yet: At(100, "tap /Ui/Menu/Play") just adds the line "100 tap /Ui/Menu/Play".
  // Every step has to be added before Run, which writes the script out once.
  Session& At(long long frame, const std::string& command) {
    script += std::to_string(frame) + " " + command + "\n";
    return *this;
  }
  Session& DumpAt(long long frame, const std::string& name) {
    // The same folder and name that Dump builds, so a name given here is the one to read back
    // after Run.
    return At(frame, "dump \"" + (folder / (name + ".json")).string() + "\"");
  }
  // The frame count must lie beyond the last scripted dump, or that dump is not written; the tests
  // leave about ten frames. A failed ASSERT here leaves only this function, not the test that
  // called it.
  void Run(long long frames, std::vector<std::string> settings = {}) {
    fs::path file = folder / "script.txt";
    testing::WriteFile(file, script);
    std::vector<std::string> arguments = {"--headless",
                                          "--frames",
                                          std::to_string(frames),
                                          "--data-dir",
                                          (folder / "data").string(),
                                          "--script",
                                          file.string()};
    for (const std::string& setting : settings) {
      // Each setting becomes its own pair of arguments, such as --set ads.enabled=false.
      arguments.push_back("--set");
      arguments.push_back(setting);
    }
    testing::Finished run = testing::RunWhirlix(folder / "run", arguments);
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
  }
  json Dump(const std::string& name) const { return testing::ReadDump(folder / (name + ".json")); }

 private:
  fs::path folder;
  std::string script;
};

bool Has(const json& dump, const std::string& path) {
  return dump["objects"].contains(path);
}
bool Active(const json& dump, const std::string& path) {
  // Has goes first because reading a missing key of a const json is undefined. The answer is false
  // for an absent object as well as an inactive one, so tests that need an object gone ask Has
  // instead.
  return Has(dump, path) && dump["objects"][path]["active"].get<bool>();
}
long Lines(const json& dump, const std::string& line) {
  long count = 0;
  // Each comparison adds 0 or 1, and only a log entry equal to the whole line counts.
  for (const json& logged : dump["log"]) count += logged.get<std::string>() == line;
  return count;
}
float MusicTime(const json& dump) {
  return dump["audio"]["music"]["time"].get<float>();
}

TEST(AdsPlay, BannerInTheMenusInterstitialOnTheWayBackWithTheAudioHeldAndOnlyOnce) {
  testing::TempDir sandbox;
  Session game(sandbox);
  game.DumpAt(95, "menu");
  // The privacy page, opened from the settings and closed again.
  game.At(100, "tap /Ui/Menu/SettingsOpen").At(130, "tap /Ui/Settings/Page1/Privacy");
  game.DumpAt(135, "privacy").At(140, "tap /Ui/Canvas/PrivacyPolicy/Close").DumpAt(142, "reopened");
  game.DumpAt(175, "bannerBack").At(180, "tap /Ui/Settings/Back");
  // A crash, then the menu control: the interstitial, closed by its own control.
  game.At(230, "tap /Ui/Menu/Play").At(250, "keydown Right").At(340, "keyup Right");
  game.DumpAt(380, "results").At(390, "tap /Ui/Results/Menu").DumpAt(392, "covered");
  game.DumpAt(450, "stillCovered").At(460, "tap /Adverts/Interstitial/Close");
  game.DumpAt(462, "closed").DumpAt(500, "playsOn");
  // A second crash and return: no advert is ready any more.
  game.At(510, "tap /Ui/Menu/Play").At(530, "keydown Right").At(630, "keyup Right");
  game.DumpAt(660, "results2").At(670, "tap /Ui/Results/Menu").DumpAt(672, "second");
  game.DumpAt(720, "menuAgain");
  game.Run(730, {StandIn});

  json menu = game.Dump("menu");
  EXPECT_EQ(menu["ui"]["state"], "Show Main Menu");
  EXPECT_EQ(menu["ads"]["bannerVisible"], true);
  ASSERT_EQ(menu["adverts"]["banners"].size(), 1u);
  EXPECT_EQ(menu["adverts"]["banners"][0]["name"], "defaultBanner");
  EXPECT_EQ(menu["adverts"]["banners"][0]["size"], "SmartBanner");
  EXPECT_EQ(menu["adverts"]["banners"][0]["rect"], json::parse("[0, 0, 1280, 64]"))
      << "across the bottom of the 1280 x 720 screen";
  EXPECT_TRUE(Active(menu, "/Adverts/Banners/defaultBanner"));
  EXPECT_EQ(menu["objects"]["/Adverts/Banners/defaultBanner"]["text"], "Advertisement");
  EXPECT_EQ(menu["adverts"]["interstitialReady"], true) << "loaded at start-up";

  json privacy = game.Dump("privacy");
  EXPECT_TRUE(Active(privacy, "/Ui/Canvas/PrivacyPolicy"));
  EXPECT_EQ(privacy["ads"]["bannerVisible"], false);
  EXPECT_TRUE(privacy["adverts"]["banners"].empty());
  EXPECT_FALSE(Has(privacy, "/Adverts/Banners/defaultBanner")) << "no banner is drawn";
  EXPECT_FALSE(Active(privacy, "/Adverts/Banners/Camera"));

  json reopened = game.Dump("reopened");
  EXPECT_FALSE(Active(reopened, "/Ui/Canvas/PrivacyPolicy"));
  EXPECT_EQ(reopened["ads"]["bannerVisible"], true) << "asked for again at once";
  json bannerBack = game.Dump("bannerBack");
  ASSERT_EQ(bannerBack["adverts"]["banners"].size(), 1u);
  EXPECT_EQ(bannerBack["adverts"]["banners"][0]["shown"], true) << "and loaded again";

  json results = game.Dump("results");
  ASSERT_EQ(results["ui"]["tag"], "Results") << results["ui"];
  EXPECT_TRUE(Active(results, "/Ui/Results")) << "the card with its menu control is up";
  EXPECT_EQ(results["ads"]["interstitialShowing"], false);
  EXPECT_EQ(results["audio"]["paused"], false);

  json covered = game.Dump("covered");
  EXPECT_EQ(covered["ads"]["interstitialShowing"], true);
  EXPECT_TRUE(Active(covered, "/Adverts/Interstitial"));
  EXPECT_TRUE(Active(covered, "/Adverts/Interstitial/Close"));
  EXPECT_EQ(covered["audio"]["paused"], true) << "the game's audio holds";
  EXPECT_EQ(covered["audio"]["music"]["playing"], true) << "paused, not stopped";
  EXPECT_EQ(Lines(covered, std::string("OnAdOpened : ") + Interstitial), 1) << covered["log"];
  json stillCovered = game.Dump("stillCovered");
  EXPECT_EQ(stillCovered["ads"]["interstitialShowing"], true);
  EXPECT_EQ(stillCovered["audio"]["paused"], true);
  EXPECT_FLOAT_EQ(MusicTime(stillCovered), MusicTime(covered)) << "the music stands still";

  json closed = game.Dump("closed");
  EXPECT_EQ(closed["ads"]["interstitialShowing"], false);
  EXPECT_FALSE(Has(closed, "/Adverts/Interstitial"));
  EXPECT_EQ(closed["audio"]["paused"], false);
  EXPECT_EQ(Lines(closed, std::string("OnAdClosed : ") + Interstitial), 1);
  EXPECT_EQ(closed["ui"]["state"], "Show Main Menu");
  json playsOn = game.Dump("playsOn");
  EXPECT_GT(MusicTime(playsOn), MusicTime(closed)) << "the music plays on";

  json results2 = game.Dump("results2");
  ASSERT_EQ(results2["ui"]["tag"], "Results") << results2["ui"];
  EXPECT_TRUE(Active(results2, "/Ui/Results"));
  json second = game.Dump("second");
  EXPECT_EQ(second["ads"]["interstitialRequests"], 2);
  EXPECT_EQ(second["ads"]["interstitialShowing"], false) << "none was loaded since";
  EXPECT_FALSE(Has(second, "/Adverts/Interstitial"));
  EXPECT_EQ(second["audio"]["paused"], false);
  EXPECT_EQ(Lines(second, std::string("OnAdOpened : ") + Interstitial), 1);
  json menuAgain = game.Dump("menuAgain");
  EXPECT_EQ(menuAgain["ui"]["state"], "Show Main Menu");
  EXPECT_EQ(menuAgain["audio"]["paused"], false);
  EXPECT_EQ(menuAgain["ads"]["bannerVisible"], true) << "the banner stayed up all along";
}

TEST(AdsPlay, TheBackKeyClosesTheInterstitialAndTheMainMenuBeneathStays) {
  testing::TempDir sandbox;
  Session game(sandbox);
  game.At(100, "tap /Ui/Menu/Play").At(120, "keydown Right").At(210, "keyup Right");
  game.DumpAt(250, "results").At(260, "tap /Ui/Results/Menu").DumpAt(300, "covered");
  game.At(310, "keydown Escape").DumpAt(312, "closed").At(315, "keyup Escape");
  game.DumpAt(350, "playsOn");
  game.Run(360, {StandIn});

  ASSERT_EQ(game.Dump("results")["ui"]["tag"], "Results");
  json covered = game.Dump("covered");
  EXPECT_EQ(covered["ads"]["interstitialShowing"], true);
  EXPECT_EQ(covered["ui"]["state"], "Show Main Menu") << "the advert covers the main menu";
  json closed = game.Dump("closed");
  EXPECT_EQ(closed["ads"]["interstitialShowing"], false);
  EXPECT_FALSE(Has(closed, "/Adverts/Interstitial"));
  EXPECT_EQ(Lines(closed, std::string("OnAdClosed : ") + Interstitial), 1);
  EXPECT_EQ(closed["audio"]["paused"], false);
  json playsOn;
  ASSERT_NO_THROW(playsOn = game.Dump("playsOn")) << "the back key must not quit the game";
  EXPECT_GE(playsOn["frame"].get<int>(), 350);
  EXPECT_EQ(playsOn["ui"]["state"], "Show Main Menu");
}

// No advert network serves a desktop: by default, as with the switch off, nothing shows.
TEST(AdsPlay, ByDefaultOrTurnedOffNoAdvertShowsAtAll) {
  const std::vector<std::vector<std::string>> settings = {{}, {"ads.enabled=false"}};
  for (const std::vector<std::string>& setting : settings) {
    SCOPED_TRACE(setting.empty() ? "by default" : setting.front());
    testing::TempDir sandbox;
    Session game(sandbox);
    game.DumpAt(1, "splash").DumpAt(90, "menu");
    game.At(100, "tap /Ui/Menu/Play").At(120, "keydown Right").At(210, "keyup Right");
    game.DumpAt(250, "results").At(260, "tap /Ui/Results/Menu").DumpAt(262, "back");
    game.Run(270, setting);

    EXPECT_FALSE(Has(game.Dump("splash"), "/Adverts")) << "no banner on the splash screen";
    json menu = game.Dump("menu");
    EXPECT_EQ(menu["ads"]["enabled"], false);
    EXPECT_EQ(menu["ads"]["bannerVisible"], false);
    EXPECT_TRUE(menu["adverts"]["banners"].empty());
    EXPECT_FALSE(Has(menu, "/Adverts")) << "nothing is drawn";
    ASSERT_EQ(game.Dump("results")["ui"]["tag"], "Results");
    json back = game.Dump("back");
    EXPECT_EQ(back["ads"]["interstitialRequests"], 1);
    EXPECT_EQ(back["ads"]["interstitialShowing"], false);
    EXPECT_FALSE(Has(back, "/Adverts")) << "no card on the way to the menu";
    EXPECT_EQ(back["audio"]["paused"], false);
  }
}

}  // namespace
}  // namespace whirlix
