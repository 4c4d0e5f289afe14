// The installed game: `cmake --install` puts the program, its assets, the desktop entry, the
// AppStream metainfo and the icons under a prefix; the installed program, started from another
// folder, finds its assets beside itself (PREFIX/share/whirlix) and nowhere else, and both files
// validate.

#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/Version.h"
#include "play/SignalsPlay.h"
#include "support/Program.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

namespace fs = std::filesystem;

// Runs a shell command line; answers its exit status.
int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const fs::path& path) { return "'" + path.string() + "'"; }

TEST(InstallPlay, TheInstalledGameRunsFromItsPrefixAndItsDesktopFilesValidate) {
  testing::TempDir scratch;
  const fs::path prefix = scratch.Path() / "prefix";
  ASSERT_EQ(Shell("cmake --install " + Quote(WHIRLIX_BUILD_DIR) + " --prefix " + Quote(prefix) +
                " > " + Quote(scratch.Path() / "install.txt") + " 2>&1"),
            0)
      << testing::ReadFile(scratch.Path() / "install.txt");
  for (const char* installed :
       {"games/whirlix", "share/whirlix/scenes/MainMenu.json", "share/whirlix/Audio/Sounds/Engine.wav",
        "share/whirlix/fonts/Hud.ttf", "share/applications/org.whirlix.Whirlix.desktop",
        "share/metainfo/org.whirlix.Whirlix.metainfo.xml",
        "share/icons/hicolor/48x48/apps/org.whirlix.Whirlix.png",
        "share/icons/hicolor/256x256/apps/org.whirlix.Whirlix.png"}) {
    EXPECT_TRUE(fs::is_regular_file(prefix / installed)) << installed;
  }

  // Started from an unrelated folder, with no asset folder given.
  const fs::path elsewhere = scratch.Path() / "elsewhere", data = scratch.Path() / "data";
  fs::create_directories(elsewhere);
  ASSERT_EQ(Shell("cd " + Quote(elsewhere) + " && env -u WHIRLIX_ASSETS " + Quote(prefix / "games/whirlix") +
                " --headless --frames 120 --data-dir " + Quote(data) + " --dump-state " +
                Quote(elsewhere / "end.json") + " > /dev/null 2>&1"),
            0);
  EXPECT_EQ(testing::ReadDump(elsewhere / "end.json")["scene"], "MainMenu");
  const std::string log = testing::ReadFile(data / "whirlix.log");
  // The installed folder alone: the installed program knows none of the build's.
  EXPECT_NE(log.find("asset folders, first found wins: " + (prefix / "share/whirlix").string() + "\n"),
            std::string::npos)
      << log;

  // The validators are the system's own programs: they run without whatever the test run
  // preloads (the sanitizer build preloads its runtime, under which appstreamcli hangs).
  EXPECT_EQ(Shell("env -u LD_PRELOAD desktop-file-validate " +
                  Quote(prefix / "share/applications/org.whirlix.Whirlix.desktop")),
            0);
  EXPECT_EQ(Shell("env -u LD_PRELOAD timeout 60 appstreamcli validate --no-net " +
                  Quote(prefix / "share/metainfo/org.whirlix.Whirlix.metainfo.xml") + " > /dev/null"),
            0);
}

// The Debian packages as `cpack -G DEB` makes them: lintian finds neither an error nor a warning
// in them; the packaged program lies in /usr/games, carries no path of the machine it was built
// on and finds its assets in its installed folder alone; the package depends on the fonts the
// HUD falls back on; and a crash of the packaged program leaves a report whose frames
// whirlix-dbgsym's debug file, found by the report's build id, turns into function names.
TEST(InstallPlay, ThePackagesAreLintianCleanAndTheirCrashReportsReadWithTheDebugSymbols) {
  testing::TempDir scratch;
  const fs::path packages = scratch.Path() / "packages", root = scratch.Path() / "root";
  ASSERT_EQ(Shell("env -u LD_PRELOAD cpack -G DEB -B " + Quote(packages) + " --config " +
                  Quote(fs::path(WHIRLIX_BUILD_DIR) / "CPackConfig.cmake") + " > " +
                  Quote(scratch.Path() / "cpack.txt") + " 2>&1"),
            0)
      << testing::ReadFile(scratch.Path() / "cpack.txt");
  const std::string version = engine::GameVersion;
  const fs::path game = packages / ("whirlix_" + version + "_amd64.deb");
  const fs::path symbols = packages / ("whirlix-dbgsym_" + version + "_amd64.deb");
  // A build without debug information (plain Release) has no symbols to ship: the game alone.
  const bool withSymbols = WHIRLIX_PACKAGE_SYMBOLS;
  ASSERT_TRUE(fs::is_regular_file(game)) << testing::ReadFile(scratch.Path() / "cpack.txt");
  ASSERT_EQ(fs::is_regular_file(symbols), withSymbols) << testing::ReadFile(scratch.Path() / "cpack.txt");
  std::vector<fs::path> made = {game};
  if (withSymbols) made.push_back(symbols);

  std::string lintian = "env -u LD_PRELOAD lintian --fail-on error,warning";
  for (const fs::path& package : made) lintian += " " + Quote(package);
  EXPECT_EQ(Shell(lintian + " > " + Quote(scratch.Path() / "lintian.txt") + " 2>&1"), 0)
      << testing::ReadFile(scratch.Path() / "lintian.txt");
  ASSERT_EQ(Shell("env -u LD_PRELOAD dpkg-deb -f " + Quote(game) + " Depends > " +
                  Quote(scratch.Path() / "depends.txt")),
            0);
  EXPECT_TRUE(testing::ReadFile(scratch.Path() / "depends.txt").starts_with("fonts-dejavu-core, fonts-noto-core,"))
      << testing::ReadFile(scratch.Path() / "depends.txt");

  for (const fs::path& package : made)
    ASSERT_EQ(Shell("env -u LD_PRELOAD dpkg-deb -x " + Quote(package) + " " + Quote(root)), 0);
  const fs::path program = root / "usr/games/whirlix";
  const std::string bytes = testing::ReadFile(program);
  ASSERT_FALSE(bytes.empty());
  const fs::path sourceDir = fs::path(WHIRLIX_TEST_DATA).parent_path().parent_path();
  for (const fs::path& buildPath : {sourceDir, fs::path(WHIRLIX_BUILD_DIR)})
    EXPECT_EQ(bytes.find(buildPath.string()), std::string::npos) << buildPath << " is in the program";
  const std::string buildId = testing::ProgramBuildId(program);
  ASSERT_GT(buildId.size(), 2u);
  const fs::path debugFile =
      root / "usr/lib/debug/.build-id" / buildId.substr(0, 2) / (buildId.substr(2) + ".debug");
  ASSERT_EQ(fs::is_regular_file(debugFile), withSymbols) << "the debug file for build id " << buildId;

  const std::string startedAt = testing::UtcNow();
  const testing::Ended ended = testing::SendWhilePlaying(program, scratch.Path() / "run", SIGSEGV);
  const std::string endedAt = testing::UtcNow();
  ASSERT_TRUE(ended.playing) << ended.errors << ended.log;
  EXPECT_NE(ended.log.find("asset folders, first found wins: " + (root / "usr/share/whirlix").string() + "\n"),
            std::string::npos)
      << ended.log;
  EXPECT_EQ(testing::CheckCrashReport(ended.errors, buildId, startedAt, endedAt), "") << ended.errors;
  if (!withSymbols) return;
  // The report's offsets, read with the debug file its build id names.
  std::smatch offsets;
  ASSERT_TRUE(std::regex_search(ended.errors, offsets, std::regex("\\[crash\\] symbols: addr2line \\S+ -e \\S+((?: 0x[0-9a-f]+)+)\n")))
      << ended.errors;
  ASSERT_EQ(Shell("env -u LD_PRELOAD addr2line -Cfip -e " + Quote(debugFile) + offsets[1].str() + " > " +
                  Quote(scratch.Path() / "names.txt")),
            0);
  const std::string names = testing::ReadFile(scratch.Path() / "names.txt");
  EXPECT_NE(names.find("engine::"), std::string::npos) << names;
  EXPECT_NE(names.find(".cpp:"), std::string::npos) << names;
}

}  // namespace
}  // namespace whirlix
