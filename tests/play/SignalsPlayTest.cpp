// The signals a player's system sends: closing the terminal (SIGHUP) saves and quits like
// Ctrl-C and a kill; a crash (here a SIGSEGV sent from outside, which takes the same path as
// a real fault) leaves a report with the version and a backtrace on standard error and in the
// log before the process ends by that signal.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/core/Version.h"
#include "support/Program.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

namespace fs = std::filesystem;

struct Ended {
  int exitCode = -1, signal = 0;
  std::string errors, log;
};

// Starts the game headless for a long run, waits until it plays, sends `signal`, waits for it.
Ended SendWhilePlaying(const fs::path& scratch, int signal) {
  const fs::path data = scratch / "data";
  fs::create_directories(data);
  const std::string errFile = (scratch / "stderr.txt").string();
  pid_t child = fork();
  if (child == 0) {
    int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, STDERR_FILENO);
    int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    execl(WHIRLIX_BINARY, WHIRLIX_BINARY, "--headless", "--frames", "100000000", "--data-dir",
          data.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  Ended ended;
  if (child < 0) return ended;
  // Playing once the menu's scene has started and the log says so.
  for (int i = 0; i < 200; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (testing::ReadFile(data / "whirlix.log").find("MainMenu") != std::string::npos) break;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kill(child, signal);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) ended.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ended.signal = WTERMSIG(status);
  ended.errors = testing::ReadFile(errFile);
  ended.log = testing::ReadFile(data / "whirlix.log");
  return ended;
}

TEST(SignalsPlay, TheTerminalClosingSavesAndQuits) {
  testing::TempDir scratch;
  Ended ended = SendWhilePlaying(scratch.Path(), SIGHUP);
  EXPECT_EQ(ended.signal, 0);
  EXPECT_EQ(ended.exitCode, 0) << ended.errors;
  EXPECT_TRUE(fs::exists(scratch.Path() / "data" / "prefs.json")) << "the profile is saved";
}

TEST(SignalsPlay, ACrashLeavesAReportWithTheVersionAndABacktrace) {
  testing::TempDir scratch;
  Ended ended = SendWhilePlaying(scratch.Path(), SIGSEGV);
  EXPECT_EQ(ended.signal, SIGSEGV) << "the signal still ends the process";
  const std::string heading =
      std::string("[crash] whirlix ") + engine::GameVersion + ": fatal signal " + std::to_string(SIGSEGV);
  for (const std::string* where : {&ended.errors, &ended.log}) {
    std::size_t at = where->find(heading);
    ASSERT_NE(at, std::string::npos) << *where;
    EXPECT_NE(where->find("backtrace:\n", at), std::string::npos);
    EXPECT_NE(where->find("whirlix(", at), std::string::npos) << "frames name the program";
  }
}

}  // namespace
}  // namespace whirlix
