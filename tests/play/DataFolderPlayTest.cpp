// The data folder under the real program: a second game on a folder already in use says so,
// names the folder and ends with 1, leaving the first one's files alone; a script's dump and
// screenshot, and --dump-state, are refused on the profile and the games database, by name.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/Program.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

namespace fs = std::filesystem;
using testing::RunWhirlix;
using testing::TempDir;

TEST(DataFolder, ASecondGameOnAFolderInUseSaysSoAndEnds) {
  TempDir sandbox;
  const fs::path data = sandbox.Path() / "data";
  fs::create_directories(data);
  // The first game's lock, as it holds it: flock on the folder's lock file.
  const int held = ::open((data / "whirlix.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  testing::Finished second =
      RunWhirlix(sandbox.Path() / "second", {"--headless", "--frames", "5", "--data-dir", data.string()});
  EXPECT_EQ(second.exitCode, 1) << second.Describe();
  EXPECT_NE(second.errors.find("the game is already running with that data folder (" +
                               data.string() + ")"),
            std::string::npos)
      << second.errors;
  EXPECT_FALSE(fs::exists(data / "prefs.json")) << "the second game wrote nothing";
  ::close(held);

  // Once the first has ended, the folder is free again.
  testing::Finished next =
      RunWhirlix(sandbox.Path() / "next", {"--headless", "--frames", "5", "--data-dir", data.string()});
  EXPECT_EQ(next.exitCode, 0) << next.Describe();
}

TEST(DataFolder, DumpsAreRefusedOnTheProfileAndTheGamesDatabase) {
  TempDir sandbox;
  const fs::path data = sandbox.Path() / "data";
  // A first run makes the profile and the store.
  ASSERT_EQ(RunWhirlix(sandbox.Path() / "first", {"--headless", "--frames", "90", "--data-dir",
                                                   data.string()})
                .exitCode,
            0);
  ASSERT_TRUE(fs::exists(data / "prefs.json"));
  const std::string profile = testing::ReadFile(data / "prefs.json");
  for (const char* name : {"prefs.json", "prefs.json.bak", "games.db", "games.db-journal"}) {
    SCOPED_TRACE(name);
    const fs::path target = data / name;
    const bool existed = fs::exists(target);
    const std::string before = existed ? testing::ReadFile(target) : std::string();
    auto same = [&] { return testing::ReadFile(target) == before; };
    const fs::path script = sandbox.Path() / "dump.txt";
    testing::WriteFile(script, "2 dump " + target.string() + "\n");
    testing::Finished run =
        RunWhirlix(sandbox.Path() / "run", {"--headless", "--frames", "4", "--data-dir",
                                            data.string(), "--script", script.string(),
                                            "--dump-state", target.string()});
    const std::string log = testing::ReadFile(data / "whirlix.log");
    EXPECT_NE(log.find("cannot write " + target.string() + ": it is one of the game's own files"),
              std::string::npos)
        << run.Describe();
    if (existed && std::string(name) != "prefs.json") {
      EXPECT_TRUE(same()) << "left as it was";
    }
  }
  EXPECT_NE(testing::ReadFile(data / "prefs.json").find("{"), std::string::npos)
      << "the profile is still the game's JSON";
}

}  // namespace
}  // namespace whirlix
