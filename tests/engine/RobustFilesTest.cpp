// Files from outside and files the game owns: a FIFO never blocks a read or a write (each case
// runs with a guard that opens the FIFO's other end if it hangs, so a regression fails instead
// of hanging), a dump never lands on the profile or the games database, a planted link at the
// temporary file is not followed, a document nested 60,000 deep is refused without a crash, a
// crash on a worker thread still leaves its report, and only web and mail addresses are opened.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>

#include "engine/assets/AssetError.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Config.h"
#include "engine/core/CrashReport.h"
#include "engine/core/JsonRead.h"
#include "engine/core/Log.h"
#include "engine/core/Worker.h"
#include "engine/platform/DeviceBridge.h"
#include "engine/platform/Platform.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/TextLayout.h"
#include "engine/services/LocalGamesService.h"
#include "engine/storage/FileOps.h"
#include "support/Program.h"
#include "support/SqliteConnection.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Runs `step` on a thread; if it has not returned after a generous while, opens the FIFO's other
// end (both ways) so that a blocked open or read returns, and fails the test.
void WithoutHanging(const fs::path& fifo, const std::function<void()>& step) {
  std::future<void> done = std::async(std::launch::async, step);
  if (done.wait_for(std::chrono::seconds(20)) == std::future_status::ready) {
    done.get();
    return;
  }
  ADD_FAILURE() << "blocked on the FIFO " << fifo;
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  if (writer >= 0) ::close(writer);
  done.wait();
  if (reader >= 0) ::close(reader);
}

TEST(RobustFiles, AFifoNeverBlocksAReadOrAWrite) {
  TempDir folder;
  const fs::path fifo = folder.Path() / "window.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::function<void()> step;
  };
  const Case cases[] = {
      {"the configuration file",
       [&] {
         EXPECT_THROW(engine::Config::FromFile(fifo), std::runtime_error);
       }},
      {"window.json", [&] { EXPECT_FALSE(engine::LoadWindowPlacement(fifo).has_value()); }},
      {"a JSON file", [&] { EXPECT_FALSE(engine::ReadJsonFile(fifo).Ok()); }},
      {"a sound", [&] { EXPECT_THROW(engine::LoadWavClip(fifo, "tick"), engine::AssetError); }},
      {"a font", [&] { EXPECT_THROW(engine::Font font(fifo, {}), std::runtime_error); }},

      {"a dump into a FIFO no one reads",
       [&] {
         std::string error = engine::WriteOutputFile(fifo, "{}");
         EXPECT_NE(error.find(fifo.string()), std::string::npos) << error;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WithoutHanging(fifo, c.step);
  }
  // A FIFO where the device id is kept is moved aside and a new id made.
  const fs::path data = folder.Path() / "data";
  fs::create_directories(data);
  ASSERT_EQ(::mkfifo((data / "device-id").c_str(), 0600), 0);
  WithoutHanging(data / "device-id", [&] {
    testing::TestEngine game({}, {}, data);
    EXPECT_TRUE(engine::DeviceBridge::Of(game.engine).UniqueDeviceId().has_value());
  });
  // A reader at the other end: the write is still refused, not streamed into it.
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  WithoutHanging(fifo, [&] {
    std::string error = engine::WriteOutputFile(fifo, "{}");
    EXPECT_NE(error.find("FIFO"), std::string::npos) << error;
  });
  ::close(reader);
}

TEST(RobustFiles, ADumpNeverLandsOnTheGamesOwnFiles) {
  TempDir folder;
  const fs::path profile = folder.Path() / "prefs.json";
  testing::WriteFile(profile, "{\"kept\": 1}");
  for (const char* suffix : {"", ".bak", ".tmp"}) engine::ProtectFromOutput(profile.string() + suffix);
  fs::create_symlink(profile, folder.Path() / "link.json");
  ASSERT_EQ(::link(profile.c_str(), (folder.Path() / "hard.json").c_str()), 0);
  for (const char* name : {"prefs.json", "prefs.json.bak", "prefs.json.tmp", "link.json",
                           "hard.json", "./sub/../prefs.json"}) {
    SCOPED_TRACE(name);
    fs::create_directories(folder.Path() / "sub");
    const fs::path target = folder.Path() / name;
    std::string error = engine::WriteOutputFile(target, "dump");
    EXPECT_NE(error.find(target.string()), std::string::npos) << error;
    EXPECT_EQ(testing::ReadFile(profile), "{\"kept\": 1}");
  }
  EXPECT_FALSE(fs::exists(folder.Path() / "prefs.json.tmp")) << "refused before it was made";
  const fs::path other = folder.Path() / "dump.json";
  EXPECT_EQ(engine::WriteOutputFile(other, "longer text"), "");
  EXPECT_EQ(engine::WriteOutputFile(other, "dump"), "");
  EXPECT_EQ(testing::ReadFile(other), "dump") << "an older, longer file is replaced whole";
}

TEST(RobustFiles, ThePlacementsTemporaryFileDoesNotFollowALink) {
  TempDir folder;
  const fs::path victim = folder.Path() / "victim.txt";
  testing::WriteFile(victim, "untouched");
  const fs::path file = folder.Path() / "window.json";
  fs::create_symlink(victim, file.string() + ".tmp");
  engine::WindowPlacement placement;
  placement.width = 640;
  placement.height = 480;
  ASSERT_TRUE(engine::SaveWindowPlacement(file, placement));
  EXPECT_EQ(testing::ReadFile(victim), "untouched");
  std::optional<engine::WindowPlacement> loaded = engine::LoadWindowPlacement(file);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->width, 640);
}

std::string Nested(int levels) {
  return std::string(static_cast<std::size_t>(levels), '[') +
         std::string(static_cast<std::size_t>(levels), ']');
}

TEST(RobustFiles, ADeeplyNestedDocumentIsRefusedWithoutACrash) {
  // Nesting within the cap parses; beyond it is refused by line; a '[' inside a string is text.
  EXPECT_TRUE(engine::ParseJsonText(Nested(64)).Ok());
  EXPECT_EQ(engine::ParseJsonText(Nested(65)).error,
            "line 1: arrays and objects nest deeper than 64 levels");
  EXPECT_TRUE(engine::ParseJsonText("\"" + std::string(1000, '[') + "\"").Ok());
  EXPECT_EQ(engine::ParseJsonText("{", {.maxBytes = 0}).error, "is larger than 0 bytes");

  // The seed file that crashed the games worker: 60,000 levels, read on the worker's thread.
  TempDir folder;
  const fs::path seed = folder.Path() / "seed.json";
  testing::WriteFile(seed, "{\"players\": " + Nested(60000) + "}");
  engine::Log::Clear();
  testing::TestEngine game({}, {{"social.delay_ms", "0"}, {"social.seed", seed.string()}},
                           folder.Path());
  engine::LocalGamesService& local = engine::LocalGamesService::Of(game.engine);
  local.Database();  // opens the store, which applies the seed
  bool said = false;
  for (const auto& line : engine::Log::Recent(engine::Log::Capacity))
    said = said || line.find("nest deeper than 16 levels") != std::string::npos;
  EXPECT_TRUE(said) << "the seed is refused with the reason";
}

// Recurses until the stack is gone; `stop` is never reached, but the compiler cannot know.
volatile int stopAt = -1;
int Deep(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  if (depth == stopAt) return 0;
  return Deep(depth + 1) + frame[0];
}

TEST(RobustFiles, ACrashOnAWorkerThreadLeavesItsReport) {
  TempDir folder;
  const fs::path log = folder.Path() / "crash.log";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    engine::CrashReport::Install(log, "whirlix", "test");
    engine::Worker lane(engine::WorkerMode::Thread);
    lane.Post([] { Deep(0); });
    lane.Flush();
    ::_exit(0);  // not reached
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  const std::string report = testing::ReadFile(log);
  EXPECT_NE(report.find("[crash] whirlix test: fatal signal 11, SIGSEGV"), std::string::npos)
      << report;
}

TEST(RobustFiles, OnlyWebAndMailAddressesAreOpened) {
  struct Case {
    const char* url;
    bool opened;
  };
  for (const Case& c : {Case{"https://example.org/whirlix", true}, {"HTTP://example.org", true},
                        {"mailto:team@example.org", true}, {"file:///etc/passwd", false},
                        {"javascript:alert(1)", false}, {"intent://x#Intent;end", false},
                        {"/usr/bin/xterm", false}, {"https://", false}, {"", false},
                        {"https://example.org/\nsecond", false}, {"market://details?id=x", false}}) {
    EXPECT_EQ(engine::IsOpenableAddress(c.url), c.opened) << c.url;
  }
}

// A connection of another process.
using Connection = testing::SqliteConnection;

TEST(RobustFiles, AGamesStoreLockedAtStartSignsInLaterAndKeepsTheRunsScore) {
  constexpr const char* Board = "CgkIwhirlix0EAIQAQ";
  TempDir folder;
  const fs::path data = folder.Path() / "data";
  fs::create_directories(data);
  Connection other(data / "games.db");
  other.Run("CREATE TABLE held (x); BEGIN EXCLUSIVE; INSERT INTO held VALUES (1)");

  testing::TestEngine game({}, {{"social.delay_ms", "0"}}, data);
  engine::LocalGamesService& local = engine::LocalGamesService::Of(game.engine);
  local.SetLocalPlayerName(nullptr);
  local.Activate();
  std::optional<bool> signedIn, reported;
  local.Authenticate([&](bool ok) { signedIn = ok; });
  for (int i = 0; i < 10 && !signedIn; ++i) game.RunFrames(1);
  ASSERT_EQ(signedIn, false) << "the store is locked";
  local.ReportScore(31, Board, [&](bool ok) { reported = ok; });
  for (int i = 0; i < 10 && !reported; ++i) game.RunFrames(1);
  EXPECT_EQ(reported, false);

  other.Run("COMMIT");
  for (int i = 0; i < 2000 && !local.Authenticated(); ++i) game.RunFrames(1);
  ASSERT_TRUE(local.Authenticated()) << "signed in once the store answers";
  game.RunFrames(2);
  auto rows = local.Database().Ranking(Board, 0);
  ASSERT_EQ(rows.size(), 1u) << "the run's score was kept and stored";
  EXPECT_EQ(rows[0].value, 31);
  EXPECT_EQ(rows[0].player, local.LocalUserId());
}

}  // namespace
}  // namespace whirlix
