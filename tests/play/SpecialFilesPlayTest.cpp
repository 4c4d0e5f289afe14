// The real program given files it did not make: FIFOs, /dev/zero and scripts from elsewhere.
// Nothing may hang it (each run here would wait for ever on a blocking open), fill its memory
// or write somewhere the player did not mean.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/Program.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

namespace fs = std::filesystem;

void MakeFifo(const fs::path& file) {
  fs::create_directories(file.parent_path());
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0) << file << ": " << std::strerror(errno);
}

TEST(SpecialFilesPlay, FifosAndDevicesAreRefusedWithoutHangingTheGame) {
  struct Case {
    const char* name;
    // Puts the special file in place and answers the arguments to run with.
    std::function<std::vector<std::string>(const fs::path& scratch)> setUp;
    int exitCode;
    const char* errors;  // part of standard error
  };
  const Case cases[] = {
      {"a FIFO as the script",
       [](const fs::path& s) {
         MakeFifo(s / "script.txt");
         return std::vector<std::string>{"--script", (s / "script.txt").string()};
       },
       2, "script.txt: cannot read script: it is a FIFO, not a regular file"},
      {"/dev/zero as the script",
       [](const fs::path&) { return std::vector<std::string>{"--script", "/dev/zero"}; }, 2,
       "/dev/zero: cannot read script: it is a character device, not a regular file"},
      {"a FIFO as prefs.json",
       [](const fs::path& s) {
         MakeFifo(s / "data" / "prefs.json");
         return std::vector<std::string>{};
       },
       0, "[prefs] cannot read"},
      {"a FIFO as prefs.json.bak",
       [](const fs::path& s) {
         MakeFifo(s / "data" / "prefs.json.bak");
         return std::vector<std::string>{};
       },
       0, "prefs.json.bak: it is a FIFO"},
      {"a FIFO as whirlix.log",
       [](const fs::path& s) {
         MakeFifo(s / "data" / "whirlix.log");
         return std::vector<std::string>{};
       },
       0, "[log] cannot log to "},
      {"a FIFO as the seed file",
       [](const fs::path& s) {
         MakeFifo(s / "players.json");
         // Read when the games service first opens its store, at the sign-in.
         return std::vector<std::string>{"--set", "social.seed=" + (s / "players.json").string(),
                                         "--set", "social.delay_ms=0"};
       },
       0, "players.json: cannot be read (is a FIFO, not a regular file); no players added"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir scratch;
    std::vector<std::string> arguments = {"--headless", "--frames", "120", "--data-dir",
                                          (scratch.Path() / "data").string()};
    std::vector<std::string> extra = c.setUp(scratch.Path());
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    testing::Finished run = testing::RunWhirlix(scratch.Path(), arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.Describe();
    EXPECT_NE(run.errors.find(c.errors), std::string::npos) << run.Describe();
  }
}

// The profile behind a name the game cannot read is neither moved nor written over: the
// backup that stands for it is byte for byte what it was, and the FIFO is still there.
TEST(SpecialFilesPlay, AnUnreadableProfileIsKeptAsItIsThroughAWholeSession) {
  testing::TempDir scratch;
  const fs::path data = scratch.Path() / "data";
  const std::string backup = "{\n  \"NickName\": \"not the game's own entry\"\n}\n";
  MakeFifo(data / "prefs.json");
  testing::WriteFile(data / "prefs.json.bak", backup);

  testing::Finished played = testing::RunWhirlix(
      scratch.Path(), {"--headless", "--frames", "120", "--data-dir", data.string()});
  EXPECT_EQ(played.exitCode, 0) << played.Describe();
  EXPECT_NE(played.errors.find("settings are not saved until they can be read"),
            std::string::npos)
      << played.Describe();
  EXPECT_TRUE(fs::is_fifo(data / "prefs.json"));
  EXPECT_EQ(testing::ReadFile(data / "prefs.json.bak"), backup);
  for (const auto& entry : fs::directory_iterator(data)) {
    EXPECT_EQ(entry.path().filename().string().find(".corrupt-"), std::string::npos)
        << entry.path();
  }
}

TEST(SpecialFilesPlay, AScriptFromAnotherFolderWritesBesideItselfAndMayStartWithAMark) {
  testing::TempDir scratch;
  const fs::path folder = scratch.Path() / "replays" / "today";
  fs::create_directories(folder);
  const fs::path script = folder / "run.txt";
  testing::WriteFile(script, "\xEF\xBB\xBF# saved by an editor that marks UTF-8\n"
                             "3 dump state.json\n");
  testing::Finished run = testing::RunWhirlix(
      scratch.Path(), {"--headless", "--frames", "5", "--data-dir",
                       (scratch.Path() / "data").string(), "--script", script.string()});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_TRUE(fs::exists(folder / "state.json"));
  EXPECT_FALSE(fs::exists(scratch.Path() / "state.json")) << "not where the game was started";
  EXPECT_TRUE(testing::ReadDump(folder / "state.json").contains("frame"));
}

TEST(SpecialFilesPlay, AScriptScreenshotUnderHeadlessIsRefusedBeforeTheFirstFrame) {
  testing::TempDir scratch;
  const fs::path script = scratch.Path() / "shots.txt";
  testing::WriteFile(script, "# pictures\n10 screenshot menu.png\n");
  testing::Finished run = testing::RunWhirlix(
      scratch.Path(), {"--headless", "--frames", "20", "--data-dir",
                       (scratch.Path() / "data").string(), "--script", script.string()});
  EXPECT_EQ(run.exitCode, 2) << run.Describe();
  EXPECT_NE(run.errors.find("shots.txt:2: screenshot: needs rendering, which --headless skips"),
            std::string::npos)
      << run.Describe();
  EXPECT_FALSE(fs::exists(scratch.Path() / "data" / "prefs.json")) << "the game never started";
}

}  // namespace
}  // namespace whirlix
