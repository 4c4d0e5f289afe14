// Whole drives on the game scene's track: the autopilot lapping behind the menu for three
// minutes, in the real program and in-process, and a run begun with the play button and steered
// with the arrow keys that scores tickets and ends in a crash.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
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
#include "support/Program.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

namespace fs = std::filesystem;
using engine::KeyCode;
using engine::Vector3;
using nlohmann::json;
using testing::Finished;
using testing::ReadFile;
using testing::TempDir;
using testing::TestEngine;

// The one-second splash, then three minutes of the menu.
constexpr int ThreeMinutes = 60 + 3 * 60 * 60;

// The frames after which the script asks for a dump.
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
  std::string lines;
  for (int frame : DumpFrames) {
    files.push_back(sandbox.Path() / ("at" + std::to_string(frame) + ".json"));
    lines += std::to_string(frame) + " dump \"" + files.back().string() + "\"\n";
  }
  testing::WriteFile(script, lines);
  files.push_back(sandbox.Path() / "end.json");
  for (const fs::path& file : files) fs::remove(file);
  Finished run = testing::RunWhirlix(
      sandbox.Path() / "run",
      {"--headless", "--frames", std::to_string(ThreeMinutes), "--data-dir", dataDir.string(),
       "--script", script.string(), "--dump-state", files.back().string()});
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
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
  // The coins lie off the doorways' middles that the autopilot threads: the menu alone earns
  // next to nothing, so that coins come from playing.
  EXPECT_LE(end["profile"]["Coins"].get<int>(), 2) << "the menu alone earns next to nothing";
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

  // Taps the main menu's play button: the run starts in the frame of the tap.
  void StartRun() {
    game.engine.QueueTap(game.Get("/Ui/Menu/Play"));
    game.RunFrames(1);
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
  ASSERT_FALSE(play.Steer().AiEnabled()) << "the play button hands the car to the player";
  EXPECT_EQ(play.Platform().Speed(), 50);

  // Drive the track until five tickets are scored (well within a minute).
  int frames = 0;
  float inner = Player::RimRadius, outer = 0;
  for (; play.Hud().Score() < 5 && frames < 60 * 60; ++frames) {
    ASSERT_FALSE(play.Car().IsDead())
        << "crashed after " << frames << " frames, " << play.Hud().Score() << " tickets";
    // Keys held before the run's screen is up would not steer until pressed again.
    play.Hold(play.Steer().InputHeldForRun() ? 0 : play.TowardTheNextCheckpoint());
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
