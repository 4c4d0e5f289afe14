// Play-throughs of the social services in the real program, headless, driven by scripts and
// judged by its state dumps: the sign-in at start-up, a run of 12 tickets that reports its score
// and the 10-ticket achievement, the leaderboard panel with the player's row in yellow and their
// rank, a second launch that sees what the first one reported, and a sign-in set to fail.
//
// The steering of the 12-ticket run is worked out in-process first, on the same headless
// platform and frames as the program (the game is deterministic at its fixed frame time), by a
// player who makes for the next checkpoint; the keys it pressed become the program's script.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/input/Input.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/platform/headless/Script.h"
#include "game/app/Global.h"
#include "game/driving/Player.h"
#include "game/driving/Steering.h"
#include "game/flow/Ui.h"
#include "support/Program.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

namespace fs = std::filesystem;
using engine::KeyCode;
using engine::Vector3;
using nlohmann::json;
using testing::TempDir;
using testing::TestEngine;

constexpr const char* Board = "CgkIwhirlix0EAIQAQ";
constexpr const char* Achievement10 = "CgkIwhirlix0EAIQAg";
// The main menu is up from frame 61; the run begins with the play button a little later.
constexpr int PlayFrame = 100;
constexpr int Tickets = 12;

float Radius(Vector3 position) {
  return std::hypot(position.x, position.z);
}

// The steering of one run of exactly `Tickets` tickets that then crashes, as script lines, and
// the frame of the crash.
struct Steered {
  std::string script;
  long long crashFrame = -1;
  int tickets = 0;
};

Steered SteerARun() {
  Steered run;
  TestEngine game;
  std::string start = std::to_string(PlayFrame) + " tap /Ui/Menu/Play\n";
  run.script = start;
  engine::ParsedScript parsed = engine::ParseScript(start);
  game.engine.SetPlatform(
      std::make_unique<engine::HeadlessPlatform>(engine::ScriptCursor(parsed.commands)));
  game.engine.LoadSceneNow("Splash");
  game.RunFrames(PlayFrame + 2);
  Global& root = game.Get("/Global").RequireComponent<Global>();
  Ui& hud = game.Get("/Ui").RequireComponent<Ui>();
  Steering& steering = game.Get("/Steering").RequireComponent<Steering>();
  engine::Input& input = game.engine.Input();
  int held = 0;  // -1 left, 1 right
  auto hold = [&](int direction) {
    if (direction == held) return;
    long long frame = game.engine.Time().FrameCount();
    if (held)
      run.script += std::to_string(frame) + " keyup " + (held < 0 ? "Left" : "Right") + "\n";
    if (direction)
      run.script += std::to_string(frame) + " keydown " + (direction < 0 ? "Left" : "Right") + "\n";
    input.SetKey(KeyCode::LeftArrow, direction < 0);
    input.SetKey(KeyCode::RightArrow, direction > 0);
    held = direction;
  };
  // Make for the radius of the nearest checkpoint ahead, judged a quarter of a second ahead at
  // the car's sideways speed.
  float lastRadius = Radius(root.Player()->Transform().Position());
  auto toward = [&] {
    engine::Transform& car = root.Player()->Transform();
    Vector3 at = car.Position();
    float best = std::numeric_limits<float>::infinity();
    float target = Radius(at);
    for (const auto& checkpoint : steering.checkPoints) {
      Vector3 to = checkpoint->Transform().Position() - at;
      if (Vector3::Dot(to, car.Forward()) <= 0 || to.Magnitude() >= best) continue;
      best = to.Magnitude();
      target = Radius(checkpoint->Transform().Position());
    }
    float radius = Radius(at);
    float outward = (radius - lastRadius) * 60;
    lastRadius = radius;
    float off = radius + outward * 0.25f - target;
    return off > 0.02f ? -1 : off < -0.02f ? 1 : 0;
  };
  for (int frame = 0; hud.Score() < Tickets && frame < 3 * 60 * 60; ++frame) {
    if (root.Player()->IsDead()) return run;
    // Keys held before the run's screen is up steer only once pressed again.
    hold(steering.InputHeldForRun() ? 0 : toward());
    game.RunFrames(1);
  }
  // Then hard right, over the rim.
  for (int frame = 0; !root.Player()->IsDead() && frame < 10 * 60; ++frame) {
    hold(1);
    game.RunFrames(1);
  }
  hold(0);
  run.crashFrame = game.engine.Time().FrameCount();
  run.tickets = hud.Score();
  return run;
}

// A seed of 15 other players: eight above a run of 12 and seven below it.
std::string Seed() {
  json players = json::array();
  const int scores[] = {40, 35, 30, 25, 20, 18, 15, 14, 11, 10, 8, 6, 5, 3, 2};
  for (int i = 0; i < 15; ++i) {
    players.push_back({{"id", "seed" + std::to_string(i)},
                       {"name", "Driver " + std::to_string(i + 1)},
                       {"scores", {{Board, scores[i]}}}});
  }
  return json{{"players", players}}.dump(2);
}

// One launch: `script` lines, named dumps, into a data folder that later launches share.
json Launch(const fs::path& folder, const fs::path& dataDir, std::string script, long long frames,
            std::vector<std::string> extra = {}) {
  fs::create_directories(folder);
  testing::WriteFile(folder / "script.txt", script);
  std::vector<std::string> arguments = {"--headless",
                                        "--frames",
                                        std::to_string(frames),
                                        "--data-dir",
                                        dataDir.string(),
                                        "--script",
                                        (folder / "script.txt").string(),
                                        "--dump-state",
                                        (folder / "end.json").string()};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  testing::Finished run = testing::RunWhirlix(folder / "run", arguments);
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  return testing::ReadDump(folder / "end.json");
}

std::string DumpLine(long long frame, const fs::path& file) {
  return std::to_string(frame) + " dump \"" + file.string() + "\"\n";
}

long CountLines(const json& dump, const std::string& line) {
  long count = 0;
  for (const json& entry : dump.at("log")) count += entry.get<std::string>() == line;
  return count;
}

std::string Text(const json& dump, const std::string& path) {
  const json& objects = dump.at("objects");
  if (!objects.contains(path) || !objects.at(path).contains("text")) return "<none>";
  return objects.at(path).at("text").get<std::string>();
}

bool Active(const json& dump, const std::string& path) {
  return dump.at("objects").contains(path) && dump.at("objects").at(path).at("active").get<bool>();
}

TEST(SocialPlay, ARunOfTwelveTicketsReachesTheLeaderboardAndTheNextLaunch) {
  Steered steered = SteerARun();
  ASSERT_EQ(steered.tickets, Tickets) << "the steering did not make a run of 12";
  TempDir sandbox;
  fs::path data = sandbox.Path() / "data";
  fs::path seed = sandbox.Path() / "seed.json";
  testing::WriteFile(seed, Seed());
  long long crash = steered.crashFrame;
  // Back to the menu, which shows an interstitial advert for a few seconds; then the panel.
  long long menu = crash + 90, board = menu + 8 * 60;
  std::string script = steered.script;
  script += DumpLine(PlayFrame - 1, sandbox.Path() / "signedIn.json");
  script += DumpLine(crash + 60, sandbox.Path() / "results.json");
  script += std::to_string(menu) + " tap /Ui/Results/Menu\n";
  script += DumpLine(board - 1, sandbox.Path() / "menu.json");
  script += std::to_string(board) + " tap /Ui/Menu/LeaderboardOpen\n";
  json end = Launch(sandbox.Path() / "first", data, script, board + 60,
                    {"--set", "social.seed=" + seed.string()});

  // Signed in at start-up, with the achievements loaded.
  json signedIn = testing::ReadDump(sandbox.Path() / "signedIn.json");
  EXPECT_TRUE(signedIn["social"]["authenticated"].get<bool>());
  EXPECT_EQ(CountLines(signedIn, "Social Platform Authentication: SUCCESS"), 1);
  EXPECT_EQ(CountLines(signedIn, "Achievements count 0"), 1);
  EXPECT_EQ(Text(signedIn, "/Ui/Name"), "Anonymous") << "the profile has no nickname";

  // The run's score and the one achievement it reached.
  json results = testing::ReadDump(sandbox.Path() / "results.json");
  EXPECT_EQ(results["ui"]["score"], Tickets);
  EXPECT_EQ(results["car"]["crashed"], true);
  EXPECT_EQ(
      CountLines(results, std::string("Reporting Achievement: ") + Achievement10 + " (SUCCESS)"),
      1);
  EXPECT_EQ(results["social"]["achievements"], (json{{Achievement10, true}}));

  json menuDump = testing::ReadDump(sandbox.Path() / "menu.json");
  ASSERT_EQ(menuDump["ui"]["state"], "Show Main Menu");
  ASSERT_FALSE(menuDump["ads"]["interstitialShowing"].get<bool>()) << "the advert covers the menu";

  // The leaderboard panel: ten rows around the player, who is 9th of 16 and yellow.
  EXPECT_EQ(end["ui"]["state"], "Show Leaderboard");
  EXPECT_EQ(end["social"]["rank"], 9);
  const json& panel = end["social"]["panel"];
  ASSERT_EQ(panel.size(), 10u) << end["social"];
  for (std::size_t i = 0; i < panel.size(); ++i) {
    bool player = i == 5;
    EXPECT_EQ(panel[i]["no"], std::to_string(4 + i) + ".") << "row " << i;
    EXPECT_EQ(panel[i]["highlighted"], player) << "row " << i;
    if (player) {
      EXPECT_EQ(panel[i]["name"], "Anonymous");
      EXPECT_EQ(panel[i]["score"], "12");
    }
  }
  EXPECT_EQ(Text(end, "/Ui/Rank/Value"), "9th");
  EXPECT_EQ(Text(end, "/Ui/Rank/Count"), "of 16th");
  EXPECT_FALSE(Active(end, "/Ui/Rank/Loading"));

  // A second launch on the same data folder sees the score from the start.
  json second = Launch(sandbox.Path() / "second", data, "", 61 + 4 * 60);
  EXPECT_EQ(second["social"]["rank"], 9);
  ASSERT_EQ(second["social"]["rows"].size(), 10u);
  EXPECT_EQ(second["social"]["rows"][5], (json{{"rank", 9}, {"name", "Anonymous"}, {"score", 12}}));
  EXPECT_EQ(second["social"]["achievements"], (json{{Achievement10, true}}));
  EXPECT_EQ(CountLines(second, "Achievements count 1"), 1);
}

TEST(SocialPlay, WithSignInFailingTheNameIsAnonymousAndTheLeaderboardButtonSignsInAgain) {
  TempDir sandbox;
  fs::path data = sandbox.Path() / "data";
  std::string script =
      DumpLine(200, sandbox.Path() / "menu.json") + "210 tap /Ui/Menu/LeaderboardOpen\n";
  json end = Launch(sandbox.Path() / "run", data, script, 330, {"--set", "social.signin=fail"});
  json menu = testing::ReadDump(sandbox.Path() / "menu.json");
  EXPECT_FALSE(menu["social"]["authenticated"].get<bool>());
  EXPECT_EQ(Text(menu, "/Ui/Name"), "ANoNYMoUS");
  EXPECT_EQ(CountLines(menu, "Social Platform Authentication: FAILURE"), 1);
  EXPECT_EQ(menu["gamesService"]["signInRequests"], 1);

  EXPECT_EQ(end["gamesService"]["signInRequests"], 2) << "the tap signed in again";
  EXPECT_EQ(CountLines(end, "Social Platform Authentication: FAILURE"), 2);
  EXPECT_EQ(end["ui"]["state"], "Show Main Menu") << "the panel did not open";
  EXPECT_FALSE(Active(end, "/Ui/Leaderboard"));
  EXPECT_EQ(Text(end, "/Ui/Name"), "ANoNYMoUS");
}

}  // namespace
}  // namespace whirlix
