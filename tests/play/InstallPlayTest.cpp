// The installed game: `cmake --install` puts the program, its assets, the desktop entry, the
// AppStream metainfo and the icons under a prefix; the installed program, started from another
// folder, finds its assets beside itself (PREFIX/share/whirlix) and nowhere else, and both files
// validate.

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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

}  // namespace
}  // namespace whirlix
