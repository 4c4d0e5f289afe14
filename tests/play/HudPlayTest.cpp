// Play-throughs of the HUD: the real program, driven by a script as a player's fingers and keys
// would drive it, judged by the state dumps it writes on the way.
//
// Timings the scripts lean on: the main menu is up from frame 61; every run starts from the same
// state, and its screen is up (the steering let in) about 15 frames after PLAY or RESTART. With
// Right pressed then, the car slides from the start line over the rim about 75 frames later;
// left alone it passes the first wall's doorway (its ticket about 120 frames after PLAY) and runs
// into the second wall about 220 frames after PLAY. The results card comes 42 frames (0.7 s)
// after the crash. The HUD's camera shows 10 world units across the 720-pixel height of the
// default screen, centred on "/Ui".

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/Program.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::Finished;
using testing::ReadDump;
using testing::TempDir;
using testing::WriteFile;

// One launch of the game: script lines gathered frame by frame, named dumps along the way, run
// headless into a data folder that later launches may share.
// The desktop's stand-in adverts, which players do not see: for the runs that meet them.
constexpr const char* StandInAdverts = "ads.enabled=true";

class Launch {
 public:
  Launch(const TempDir& sandbox, std::string name, fs::path dataDir)
      : folder(sandbox.Path() / name), dataDir(std::move(dataDir)) {
    fs::create_directories(folder);
  }

  Launch& At(long long frame, const std::string& command) {
    script += std::to_string(frame) + " " + command + "\n";
    return *this;
  }
  Launch& Tap(long long frame, const std::string& path) { return At(frame, "tap " + path); }
  // Down on `frame`, up on the next one.
  Launch& Key(long long frame, const std::string& key) {
    return At(frame, "keydown " + key).At(frame + 1, "keyup " + key);
  }
  // The state once `frame` is complete, read back by Dump(name).
  Launch& DumpAt(long long frame, const std::string& name) {
    return At(frame, "dump \"" + (folder / (name + ".json")).string() + "\"");
  }

  // Runs at most `frames` frames with `settings` (--set each); answers the final dump (the
  // exit status must be 0).
  json Run(long long frames, const std::vector<std::string>& settings = {}) {
    fs::path scriptFile = folder / "script.txt";
    fs::path end = folder / "end.json";
    WriteFile(scriptFile, script);
    std::vector<std::string> arguments = {"--headless", "--frames",  std::to_string(frames),
                                          "--data-dir", dataDir.string(), "--script",
                                          scriptFile.string(), "--dump-state", end.string()};
    for (const std::string& setting : settings) {
      arguments.push_back("--set");
      arguments.push_back(setting);
    }
    Finished run = testing::RunWhirlix(folder / "run", arguments);
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    return ReadDump(end);
  }

  json Dump(const std::string& name) const { return ReadDump(folder / (name + ".json")); }

 private:
  fs::path folder;
  fs::path dataDir;
  std::string script;
};

// What the dump shows of one HUD object: its activity and, for a text mesh, its text.
struct Shown {
  bool active = false;
  std::optional<std::string> text;
};

Shown Object(const json& dump, const std::string& path) {
  const json& objects = dump.at("objects");
  if (!objects.contains(path)) {
    ADD_FAILURE() << "the dump has no object " << path;
    return {};
  }
  const json& entry = objects.at(path);
  Shown shown{entry.at("active").get<bool>(), std::nullopt};
  if (entry.contains("text")) shown.text = entry.at("text").get<std::string>();
  return shown;
}

bool Active(const json& dump, const std::string& path) {
  return Object(dump, path).active;
}

std::string Text(const json& dump, const std::string& path) {
  return Object(dump, path).text.value_or("<no text>");
}

std::string State(const json& dump) {
  return dump.at("ui").at("state").get<std::string>();
}
std::string Tag(const json& dump) {
  return dump.at("ui").at("tag").get<std::string>();
}
int Score(const json& dump) {
  return dump.at("ui").at("score").get<int>();
}
const json& Profile(const json& dump) {
  return dump.at("profile");
}

long CountLines(const json& dump, const std::string& prefix) {
  long count = 0;
  for (const json& line : dump.at("log")) {
    if (line.get<std::string>().rfind(prefix, 0) == 0) ++count;
  }
  return count;
}

// The results of a run that has just ended, as the HUD must show them.
void ExpectResults(const json& dump, int tickets, int best, int tries) {
  EXPECT_EQ(Tag(dump), "Results") << State(dump);
  EXPECT_EQ(dump["car"]["crashed"], true);
  EXPECT_EQ(Score(dump), tickets);
  EXPECT_TRUE(Active(dump, "/Ui/Results"));
  EXPECT_FALSE(Active(dump, "/Ui/Score")) << "the run's counter leaves with the run";
  EXPECT_FALSE(Active(dump, "/Ui/Menu"));
  EXPECT_EQ(Text(dump, "/Ui/Results/Score/Num"), std::to_string(tickets));
  EXPECT_EQ(Text(dump, "/Ui/Results/Best/Num"), std::to_string(best));
  EXPECT_EQ(Active(dump, "/Ui/Results/Share"), tickets > 0) << "share only a run with tickets";
  EXPECT_EQ(Profile(dump)["BestScore"], best);
  EXPECT_EQ(Profile(dump)["Tries"], tries);
}

void ExpectMainMenu(const json& dump) {
  EXPECT_EQ(State(dump), "Show Main Menu");
  EXPECT_EQ(Tag(dump), "");
  EXPECT_TRUE(Active(dump, "/Ui/Menu"));
  EXPECT_TRUE(Active(dump, "/Ui/Name"));
  for (const char* screen : {"/Ui/Results", "/Ui/Settings", "/Ui/Score"}) {
    EXPECT_FALSE(Active(dump, screen)) << screen;
  }
}

// ---- a run and what follows it -------------------------------------------------------------

TEST(HudPlay, ResultsShowTheRunThenRestartAndMenuAndTheBackKeyCarryOn) {
  TempDir sandbox;
  Launch game(sandbox, "runs", sandbox.Path() / "data");
  // Run 1: left alone, it takes the ticket of the first wall's doorway and runs into the second
  // wall (near frame 298); its card is in near frame 340.
  game.Tap(80, "/Ui/Menu/Play").DumpAt(85, "running");
  game.DumpAt(360, "results1");
  // Restart at once; the second tap lands while the results leave and must not count a try.
  game.Tap(380, "/Ui/Results/Restart").Tap(383, "/Ui/Results/Restart").DumpAt(385, "restarted");
  // Run 2: off the platform as soon as its screen is up (a quarter of a second after the
  // restart; a key pressed before would not steer): over the rim near frame 474, the card in
  // near frame 516.
  game.At(400, "keydown Right").DumpAt(530, "results2").At(535, "keyup Right");
  game.Tap(545, "/Ui/Results/Menu").DumpAt(548, "leaving").DumpAt(595, "menu");
  game.Tap(597, "/Adverts/Interstitial/Close");  // the advert shown on the way to the menu
  // Run 3 from the main menu, with a back key during the run (it pauses the run and leaves
  // nothing), a second one that goes on after the 108 frames of the countdown (the run stands
  // from 625 to 737, so what follows comes 113 frames later than it would), then Right: over the
  // rim near frame 816, before the first wall comes round; the back key on its results is the
  // menu control.
  game.Tap(605, "/Ui/Menu/Play").Key(625, "Escape").DumpAt(628, "run3").Key(630, "Escape");
  game.At(742, "keydown Right");
  game.DumpAt(873, "results3").At(878, "keyup Right").Key(893, "Escape").DumpAt(943, "menu3");
  json end = game.Run(1013, {StandInAdverts});

  json running = game.Dump("running");
  EXPECT_EQ(Tag(running), "");
  EXPECT_EQ(Profile(running)["Tries"], 1) << "a try is counted when the run begins";
  EXPECT_EQ(Score(running), 0);
  EXPECT_EQ(Object(running, "/Ui/Score").text, "0");

  json results1 = game.Dump("results1");
  int tickets = Score(results1);
  ASSERT_GT(tickets, 0) << "run 1 was meant to pass checkpoints before it crashed";
  {
    SCOPED_TRACE("run 1");
    ExpectResults(results1, tickets, tickets, 1);
  }

  json restarted = game.Dump("restarted");
  EXPECT_NE(Tag(restarted), "Results") << State(restarted);
  EXPECT_EQ(restarted["car"]["crashed"], false) << "the car is back on the road at once";
  EXPECT_EQ(Profile(restarted)["Tries"], 2) << "one try for one restart";
  EXPECT_EQ(Score(restarted), 0);
  EXPECT_TRUE(Active(restarted, "/Ui/Score"));
  EXPECT_EQ(Text(restarted, "/Ui/Score"), "0");
  EXPECT_FALSE(Active(restarted, "/Ui/Menu")) << "a restart does not pass the main menu";

  {
    SCOPED_TRACE("run 2");
    // Steered off at once, the run ends before the first wall's doorway: whatever it scored
    // shows, and the best stays run 1's.
    json results2 = game.Dump("results2");
    int tickets2 = Score(results2);
    ExpectResults(results2, tickets2, std::max(tickets, tickets2), 2);
  }

  json leaving = game.Dump("leaving");
  EXPECT_EQ(State(leaving), "Hide Results");
  EXPECT_FALSE(Active(leaving, "/Ui/Score"));
  {
    SCOPED_TRACE("after the menu control");
    json menu = game.Dump("menu");
    ExpectMainMenu(menu);
    EXPECT_EQ(Profile(menu)["Tries"], 2) << "going to the menu is not a try";
    EXPECT_EQ(CountLines(menu, "[ads] interstitial requested"), 1) << menu["log"];
    EXPECT_GE(Profile(menu)["BestScore"], tickets);
  }

  json run3 = game.Dump("run3");
  EXPECT_NE(Tag(run3), "Results");
  EXPECT_NE(State(run3), "Show Main Menu") << "the back key does not leave a run";
  EXPECT_EQ(run3["pause"]["state"], "held") << "the back key pauses a run";
  EXPECT_EQ(run3["car"]["crashed"], false);
  EXPECT_EQ(Profile(run3)["Tries"], 3);
  {
    SCOPED_TRACE("run 3");
    json results3 = game.Dump("results3");
    // Whatever this run scored, its own count shows and the best stays the best.
    int tickets3 = Score(results3);
    ExpectResults(results3, tickets3, std::max(tickets, tickets3), 3);
  }
  {
    SCOPED_TRACE("after the back key on the results");
    ExpectMainMenu(game.Dump("menu3"));
  }
  EXPECT_EQ(end["frame"], 1013) << "the back key left the results, not the game";
  EXPECT_EQ(Profile(end)["Tries"], 3);
}

// ---- the settings page ---------------------------------------------------------------------

TEST(HudPlay, SettingsSwitchesNicknameCreditsAndTheBackKeyAndTheyLastToTheNextLaunch) {
  TempDir sandbox;
  fs::path data = sandbox.Path() / "data";
  Launch first(sandbox, "first", data);
  first.DumpAt(70, "menu").Tap(80, "/Ui/Menu/SettingsOpen").DumpAt(110, "settings");
  // The music switch three times, the sound switch once.
  first.Tap(120, "/Ui/Settings/Page1/Music").DumpAt(122, "music1");
  first.Tap(125, "/Ui/Settings/Page1/Music").DumpAt(127, "music2");
  first.Tap(130, "/Ui/Settings/Page1/Music").DumpAt(132, "music3");
  first.Tap(135, "/Ui/Settings/Page1/Sfx").DumpAt(137, "sfx");
  // A nickname typed and confirmed, then one typed and cancelled with the back key.
  first.Tap(140, "/Ui/Name").At(145, "text Ace").DumpAt(146, "typing").Key(150, "Return");
  first.DumpAt(152, "named");
  first.Tap(155, "/Ui/Name").At(157, "text Nobody").Key(160, "Escape").DumpAt(162, "cancelled");
  // Credits in, the back key out; the back control closes the settings.
  first.Tap(170, "/Ui/Settings/Page1/Credits").DumpAt(190, "credits");
  first.Key(200, "Escape").DumpAt(230, "creditsClosed");
  first.Tap(240, "/Ui/Settings/Back").DumpAt(280, "closed");
  // In again, out with the back key, and the back key on the main menu ends the game.
  first.Tap(290, "/Ui/Menu/SettingsOpen").Key(320, "Escape").DumpAt(360, "closedByKey");
  first.Key(370, "Escape").DumpAt(380, "tooLate");
  json firstEnd = first.Run(600);

  ExpectMainMenu(first.Dump("menu"));
  EXPECT_EQ(Text(first.Dump("menu"), "/Ui/Settings/Page1/Music"), "mUSIC oN");
  EXPECT_EQ(Text(first.Dump("menu"), "/Ui/Settings/Page1/Sfx"), "SfX oN");

  json settings = first.Dump("settings");
  EXPECT_EQ(State(settings), "Show Settings");
  EXPECT_TRUE(Active(settings, "/Ui/Settings/Page1"));
  EXPECT_FALSE(Active(settings, "/Ui/Settings/Credits"));
  EXPECT_FALSE(Active(settings, "/Ui/Menu"));
  EXPECT_TRUE(Active(settings, "/Ui/Name")) << "the nickname is set from the settings page";

  struct Switch {
    const char* dump;
    bool music, sfx;
    const char* musicLabel;
    const char* sfxLabel;
  };
  const Switch switches[] = {
      {"music1", false, true, "mUSIC off", "SfX oN"},
      {"music2", true, true, "mUSIC oN", "SfX oN"},
      {"music3", false, true, "mUSIC off", "SfX oN"},
      {"sfx", false, false, "mUSIC off", "SfX off"},
  };
  for (const Switch& s : switches) {
    SCOPED_TRACE(s.dump);
    json dump = first.Dump(s.dump);
    EXPECT_EQ(Profile(dump)["Music"], s.music);
    EXPECT_EQ(Profile(dump)["Sfx"], s.sfx);
    EXPECT_EQ(Text(dump, "/Ui/Settings/Page1/Music"), s.musicLabel);
    EXPECT_EQ(Text(dump, "/Ui/Settings/Page1/Sfx"), s.sfxLabel);
    EXPECT_EQ(State(dump), "Show Settings");
  }

  json typing = first.Dump("typing");
  EXPECT_EQ(Text(typing, "/Ui/Name"), "Ace") << "the label previews the typed name";
  EXPECT_EQ(Profile(typing)["NickName"], "") << "nothing is stored before it is confirmed";
  json named = first.Dump("named");
  EXPECT_EQ(Profile(named)["NickName"], "Ace");
  EXPECT_EQ(Text(named, "/Ui/Name"), "Ace");
  EXPECT_EQ(State(named), "Show Settings") << "Return goes to the keyboard alone";
  json cancelled = first.Dump("cancelled");
  EXPECT_EQ(Profile(cancelled)["NickName"], "Ace") << "a cancelled keyboard stores nothing";
  EXPECT_EQ(State(cancelled), "Show Settings") << "cancelling is not also the back key";

  json credits = first.Dump("credits");
  EXPECT_EQ(State(credits), "Show Credits");
  EXPECT_TRUE(Active(credits, "/Ui/Settings/Credits"));
  EXPECT_FALSE(Active(credits, "/Ui/Settings/Page1"));
  json creditsClosed = first.Dump("creditsClosed");
  EXPECT_EQ(State(creditsClosed), "Show Settings") << "the back key leads back to the settings";
  EXPECT_TRUE(Active(creditsClosed, "/Ui/Settings/Page1"));
  EXPECT_FALSE(Active(creditsClosed, "/Ui/Settings/Credits"));
  {
    SCOPED_TRACE("closed by the back control");
    ExpectMainMenu(first.Dump("closed"));
  }
  {
    SCOPED_TRACE("closed by the back key");
    ExpectMainMenu(first.Dump("closedByKey"));
  }
  EXPECT_FALSE(fs::exists(sandbox.Path() / "first" / "tooLate.json"))
      << "the game was over before that frame";
  EXPECT_EQ(firstEnd["frame"], 371) << "the back key on the main menu quits the desktop game";

  // The next launch starts from what the first one stored when it quit.
  Launch second(sandbox, "second", data);
  second.DumpAt(70, "menu");
  second.Run(80);
  json again = second.Dump("menu");
  EXPECT_EQ(Profile(again)["Music"], false);
  EXPECT_EQ(Profile(again)["Sfx"], false);
  EXPECT_EQ(Profile(again)["NickName"], "Ace");
  EXPECT_EQ(Text(again, "/Ui/Settings/Page1/Music"), "mUSIC off");
  EXPECT_EQ(Text(again, "/Ui/Settings/Page1/Sfx"), "SfX off");
}

// ---- the rate offer ------------------------------------------------------------------------

TEST(HudPlay, TheRateOfferComesWithTheTenthRunAndStopsOnceRated) {
  TempDir sandbox;
  Launch game(sandbox, "runs", sandbox.Path() / "data");
  // Right pressed once each run's screen is up (a key held from before it does not steer) and
  // held for 1.5 s: the car slides about 0.4 a second, so every run crashes within it, its card
  // is in 0.7 s later and the photo and the offer follow it; a restart every 3.3 s.
  game.Tap(80, "/Ui/Menu/Play").At(100, "keydown Right").At(190, "keyup Right");
  constexpr int Runs = 11;
  constexpr long long Period = 200;
  for (int run = 1; run <= Runs; ++run) {
    long long restart = 80 + Period * run;
    game.DumpAt(restart - 1, "run" + std::to_string(run));
    if (run < Runs) {
      game.Tap(restart, "/Ui/Results/Restart");
      game.At(restart + 20, "keydown Right").At(restart + 110, "keyup Right");
    }
  }
  long long rated = 80 + Period * Runs;
  game.Tap(rated, "/Ui/Results/BottomPopUp/PopUpRate").DumpAt(rated + 30, "rated");
  // One more run after rating.
  game.Tap(rated + 40, "/Ui/Menu/Play").At(rated + 60, "keydown Right");
  game.DumpAt(rated + 40 + Period, "afterRating");
  json end = game.Run(rated + 40 + Period + 10);

  const std::string store = "[app] open URL: ";
  for (int run = 1; run <= Runs; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    json dump = game.Dump("run" + std::to_string(run));
    EXPECT_EQ(Tag(dump), "Results") << State(dump);
    EXPECT_EQ(Profile(dump)["Tries"], run);
    bool offered = run >= 10;
    EXPECT_EQ(Active(dump, "/Ui/Results/BottomPopUp/PopUpRate"), offered);
    EXPECT_EQ(Active(dump, "/Ui/Results/BottomPopUp"), offered);
    if (offered) {
      EXPECT_EQ(State(dump), "Show Video Ads");
    }
    EXPECT_EQ(Profile(dump)["Rated"], false);
    EXPECT_EQ(CountLines(dump, store), 0);
  }

  json afterTap = game.Dump("rated");
  EXPECT_EQ(Profile(afterTap)["Rated"], true);
  EXPECT_EQ(CountLines(afterTap, store), 1) << "the store page opens";
  ExpectMainMenu(afterTap);
  EXPECT_EQ(Profile(afterTap)["Tries"], Runs) << "rating is not a try";

  json afterRating = game.Dump("afterRating");
  EXPECT_EQ(Tag(afterRating), "Results") << State(afterRating);
  EXPECT_EQ(Profile(afterRating)["Tries"], Runs + 1);
  EXPECT_FALSE(Active(afterRating, "/Ui/Results/BottomPopUp/PopUpRate"));
  EXPECT_NE(State(afterRating), "Show Video Ads");
  EXPECT_EQ(Profile(end)["Rated"], true);
}

// ---- the privacy page ----------------------------------------------------------------------

TEST(HudPlay, ThePrivacyPageKeepsTheHudFromAnsweringUntilItCloses) {
  // Where the music switch shows on the default 1280x720 screen: 1.6 units above the centre.
  const std::string musicAt = "640 245";
  TempDir sandbox;
  Launch game(sandbox, "privacy", sandbox.Path() / "data");
  game.Tap(80, "/Ui/Menu/SettingsOpen");
  // A finger on the music switch works while the page is closed...
  game.At(120, "press " + musicAt).At(121, "release " + musicAt).DumpAt(122, "pressed");
  game.Tap(130, "/Ui/Settings/Page1/Privacy").DumpAt(132, "open");
  // ...but not through the page, and no HUD control can be reached beneath it.
  game.At(140, "press " + musicAt).At(141, "release " + musicAt);
  game.Tap(145, "/Ui/Settings/Back").Tap(150, "/Ui/Settings/Page1/Sfx").DumpAt(160, "beneath");
  game.Tap(170, "/Ui/Canvas/PrivacyPolicy/Close").DumpAt(172, "closed");
  game.At(180, "press " + musicAt).At(181, "release " + musicAt);
  game.Tap(185, "/Ui/Settings/Page1/Sfx").DumpAt(187, "again");
  game.Tap(190, "/Ui/Settings/Back").DumpAt(230, "menu");
  game.Run(240, {StandInAdverts});

  json pressed = game.Dump("pressed");
  ASSERT_EQ(Profile(pressed)["Music"], false) << "the press lands on the music switch";
  EXPECT_FALSE(Active(pressed, "/Ui/Canvas/PrivacyPolicy"));
  EXPECT_EQ(pressed["ads"]["bannerVisible"], true);

  json open = game.Dump("open");
  EXPECT_TRUE(Active(open, "/Ui/Canvas/PrivacyPolicy"));
  EXPECT_EQ(open["ads"]["bannerVisible"], false) << "the page hides the banner";

  json beneath = game.Dump("beneath");
  EXPECT_TRUE(Active(beneath, "/Ui/Canvas/PrivacyPolicy"));
  EXPECT_EQ(State(beneath), "Show Settings") << "the back control was not reached";
  EXPECT_EQ(Profile(beneath)["Music"], false) << "the press did not reach the music switch";
  EXPECT_EQ(Profile(beneath)["Sfx"], true);
  EXPECT_EQ(Text(beneath, "/Ui/Settings/Page1/Music"), "mUSIC off");
  EXPECT_EQ(Text(beneath, "/Ui/Settings/Page1/Sfx"), "SfX oN");
  EXPECT_EQ(CountLines(beneath, "[script] line"), 2) << beneath["log"];

  json closed = game.Dump("closed");
  EXPECT_FALSE(Active(closed, "/Ui/Canvas/PrivacyPolicy"));
  EXPECT_EQ(closed["ads"]["bannerVisible"], true) << "the banner comes back";
  EXPECT_EQ(State(closed), "Show Settings");

  json again = game.Dump("again");
  EXPECT_EQ(Profile(again)["Music"], true) << "the HUD answers again";
  EXPECT_EQ(Profile(again)["Sfx"], false);
  EXPECT_EQ(Text(again, "/Ui/Settings/Page1/Music"), "mUSIC oN");
  EXPECT_EQ(Text(again, "/Ui/Settings/Page1/Sfx"), "SfX off");
  ExpectMainMenu(game.Dump("menu"));
}

}  // namespace
}  // namespace whirlix
