// Whole drives on the game scene's track: the autopilot lapping behind the menu for three
// minutes, in the real program and in-process, and a run steered with the arrow keys that scores
// tickets and ends in a crash.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/input/Input.h"
#include "engine/math/Vector3.h"
#include "game/app/Global.h"
#include "game/driving/PlatformRotation.h"
#include "game/driving/Player.h"
#include "game/driving/Steering.h"
#include "game/flow/Ui.h"
#include "support/TestEngine.h"

extern char** environ;

namespace whirlix {
namespace {

namespace fs = std::filesystem;
using engine::KeyCode;
using engine::Vector3;
using nlohmann::json;
using testing::TempDir;
using testing::TestEngine;

// The one-second splash, then three minutes of the menu.
constexpr int ThreeMinutes = 60 + 3 * 60 * 60;

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs whirlix with `arguments` from a scratch folder with a home of its own and none of the
// test's WHIRLIX_* variables; answers its exit status (-1 when it did not exit by itself) and
// leaves what it printed in `errors`.
int RunWhirlix(const fs::path& scratch, std::vector<std::string> words, std::string& errors) {
  fs::create_directories(scratch / "home");
  fs::path errFile = scratch / "stderr.txt";
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    std::string_view variable(*entry);
    if (variable.starts_with("WHIRLIX_") || variable.starts_with("HOME=") ||
        variable.starts_with("XDG_DATA_HOME=")) {
      continue;
    }
    environment.emplace_back(variable);
  }
  environment.push_back("HOME=" + (scratch / "home").string());
  environment.push_back("XDG_DATA_HOME=" + (scratch / "home" / "data").string());

  words.insert(words.begin(), WHIRLIX_BINARY);
  std::vector<char*> argv, envp;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, scratch.c_str());
  pid_t pid = 0;
  int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed) throw std::runtime_error(std::string("cannot start whirlix: ") + strerror(failed));
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  errors = ReadFile(errFile);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The frames after which the script asks for a dump, and the dump files' text.
const int DumpFrames[] = {600, 2400, 5400, 9000};

struct Drive {
  std::vector<std::string> dumps;  // one per DumpFrames entry, then the final one
};

// Three minutes headless into a fresh data folder, with dumps along the way.
Drive DriveThreeMinutes(const TempDir& sandbox) {
  fs::path dataDir = sandbox.Path() / "data";
  fs::remove_all(dataDir);
  fs::path script = sandbox.Path() / "dumps.txt";
  std::vector<fs::path> files;
  {
    std::ofstream out(script);
    for (int frame : DumpFrames) {
      files.push_back(sandbox.Path() / ("at" + std::to_string(frame) + ".json"));
      out << frame << " dump \"" << files.back().string() << "\"\n";
    }
  }
  files.push_back(sandbox.Path() / "end.json");
  for (const fs::path& file : files) fs::remove(file);
  std::string errors;
  int exitCode = RunWhirlix(
      sandbox.Path() / "run",
      {"--headless", "--frames", std::to_string(ThreeMinutes), "--data-dir", dataDir.string(),
       "--script", script.string(), "--dump-state", files.back().string()},
      errors);
  EXPECT_EQ(exitCode, 0) << errors;
  Drive drive;
  for (const fs::path& file : files) drive.dumps.push_back(ReadFile(file));
  return drive;
}

// Distance from the platform's axis, in the ground plane.
float Radius(Vector3 position) {
  return std::hypot(position.x, position.z);
}

TEST(DrivingPlay, TheAutopilotLapsBehindTheMenuForThreeMinutesWithoutCrashing) {
  TempDir sandbox;
  Drive drive = DriveThreeMinutes(sandbox);
  for (std::size_t i = 0; i < drive.dumps.size(); ++i) {
    SCOPED_TRACE("dump " + std::to_string(i));
    ASSERT_FALSE(drive.dumps[i].empty());
    json dump = json::parse(drive.dumps[i]);
    EXPECT_EQ(dump["scene"], "MainMenu");
    EXPECT_EQ(dump["car"]["crashed"], false);
    EXPECT_EQ(dump["car"]["aiEnabled"], true);
    const json& at = dump["car"]["position"];
    Vector3 position{at[0].get<float>(), at[1].get<float>(), at[2].get<float>()};
    EXPECT_NEAR(position.x, 0, 1e-3f) << "the car keeps to the start line's axis";
    EXPECT_LT(position.z, 0) << "on the start line's side";
    EXPECT_GT(Radius(position), 0.3f) << "clear of the obstacles round the centre";
    EXPECT_LT(Radius(position), Player::RimRadius);
    EXPECT_EQ(dump["platform"]["speed"], 50.0) << "the autopilot scores nothing";
    EXPECT_EQ(dump["ui"]["score"], 0);
  }
  json end = json::parse(drive.dumps.back());
  EXPECT_EQ(end["frame"], ThreeMinutes);
  EXPECT_GT(end["profile"]["Coins"].get<int>(), 0) << "the coins it drove through count";
}

TEST(DrivingPlay, TheSameThreeMinutesTwiceGiveByteIdenticalDumps) {
  TempDir sandbox;
  Drive first = DriveThreeMinutes(sandbox);
  Drive second = DriveThreeMinutes(sandbox);
  ASSERT_EQ(first.dumps.size(), second.dumps.size());
  for (std::size_t i = 0; i < first.dumps.size(); ++i) {
    ASSERT_FALSE(first.dumps[i].empty()) << "dump " << i;
    EXPECT_TRUE(first.dumps[i] == second.dumps[i]) << "dump " << i << " differs";
  }
}

// ---- in-process ----------------------------------------------------------------------------

// The game scene played in-process at 60 frames a second, past its first second.
struct MenuGame {
  MenuGame() {
    game.engine.LoadSceneNow("MainMenu");
    game.RunFrames(60);
  }
  Steering& Steer() { return game.Get("/Steering").RequireComponent<Steering>(); }
  Player& Car() { return *game.Get("/Global").RequireComponent<Global>().Player(); }
  PlatformRotation& Platform() {
    return game.Get("/Base/Platform").RequireComponent<PlatformRotation>();
  }
  Ui& Hud() { return game.Get("/Ui").RequireComponent<Ui>(); }

  // Starts a run as the play button does.
  void StartRun() {
    Steer().SetAiEnabled(false);
    Platform().Reset();
    Car().Reset();
    lastRadius = Radius(Car().Transform().Position());
  }

  // Holds the arrow for `direction` (negative left, positive right, 0 neither).
  void Hold(int direction) {
    game.engine.Input().SetKey(KeyCode::LeftArrow, direction < 0);
    game.engine.Input().SetKey(KeyCode::RightArrow, direction > 0);
  }

  // The player's policy: make for the radius of the nearest checkpoint ahead of the car, judging
  // where the car will be a quarter of a second from now at its present sideways speed (each
  // turn pushes the car sideways, and the pushes add up: steering by where it is now overshoots).
  int TowardTheNextCheckpoint() {
    engine::Transform& car = Car().Transform();
    Vector3 at = car.Position();
    float best = std::numeric_limits<float>::infinity();
    float target = Radius(at);
    for (const auto& checkpoint : Steer().checkPoints) {
      Vector3 to = checkpoint->Transform().Position() - at;
      if (Vector3::Dot(to, car.Forward()) <= 0 || to.Magnitude() >= best) continue;
      best = to.Magnitude();
      target = Radius(checkpoint->Transform().Position());
    }
    float radius = Radius(at);
    float outward = (radius - lastRadius) * 60;  // per second, over the last frame
    lastRadius = radius;
    float off = radius + outward * 0.25f - target;
    return off > 0.02f ? -1 : off < -0.02f ? 1 : 0;
  }

  TestEngine game;
  float lastRadius = 0;
};

TEST(DrivingPlay, ARunSteeredWithTheArrowsScoresTicketsAndEndsInACrash) {
  MenuGame play;
  ASSERT_FALSE(play.Car().IsDead());
  EXPECT_EQ(play.Hud().Score(), 0);
  play.StartRun();

  // Drive the track until five tickets are scored (well within a minute).
  int frames = 0;
  float inner = Player::RimRadius, outer = 0;
  for (; play.Hud().Score() < 5 && frames < 60 * 60; ++frames) {
    ASSERT_FALSE(play.Car().IsDead())
        << "crashed after " << frames << " frames, " << play.Hud().Score() << " tickets";
    play.Hold(play.TowardTheNextCheckpoint());
    play.game.RunFrames(1);
    float radius = Radius(play.Car().Transform().Position());
    inner = std::min(inner, radius);
    outer = std::max(outer, radius);
  }
  int tickets = play.Hud().Score();
  ASSERT_GE(tickets, 5) << "after " << frames << " frames";
  EXPECT_GT(outer - inner, 0.15f) << "the car went in and out with the gates";
  EXPECT_GT(play.Platform().Speed(), 50) << "every ticket speeds the platform up";
  EXPECT_EQ(play.Hud().GamesOver(), 0);

  // Then hard right, out toward the rim, until the run is over.
  frames = 0;
  for (; !play.Car().IsDead() && frames < 10 * 60; ++frames) {
    play.Hold(1);
    play.game.RunFrames(1);
  }
  ASSERT_TRUE(play.Car().IsDead()) << "still running after " << frames << " frames";
  play.Hold(0);
  play.game.RunFrames(120);
  EXPECT_TRUE(play.Car().IsDead());
  EXPECT_EQ(play.Platform().Speed(), 10) << "the platform crawls behind the results";
  EXPECT_EQ(play.Hud().GamesOver(), 1) << "one crash, one game over";
  EXPECT_GE(play.Hud().Score(), tickets) << "the tickets stay scored";
}

TEST(DrivingPlay, TheCarStaysOnTheStartLineAxisBehindTheMenuForThreeMinutes) {
  MenuGame play;
  for (int second = 1; second <= 3 * 60; ++second) {
    play.game.RunFrames(60);
    Vector3 position = play.Car().Transform().Position();
    ASSERT_NEAR(position.x, 0, 1e-3f) << "after " << second << " s";
    ASSERT_FALSE(play.Car().IsDead()) << "after " << second << " s";
    ASSERT_LT(Radius(position), Player::RimRadius) << "after " << second << " s";
  }
}

}  // namespace
}  // namespace whirlix
