// The signals a player's system sends: closing the terminal (SIGHUP) saves and quits like
// Ctrl-C and a kill; a crash (here a SIGSEGV sent from outside, which takes the same path as
// a real fault) leaves a report with the version, the time, the build id and a backtrace on
// standard error and in the log before the process ends by that signal, and the report's
// symbols line names the functions it crashed in.

#include "play/SignalsPlay.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include "engine/core/Version.h"
#include "support/Program.h"
#include "support/TestEngine.h"

namespace whirlix::testing {

namespace fs = std::filesystem;

Ended SendWhilePlaying(const fs::path& program, const fs::path& scratch, int signal) {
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
    unsetenv("WHIRLIX_ASSETS");
    execl(program.c_str(), program.c_str(), "--headless", "--frames", "100000000", "--data-dir",
          data.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  Ended ended;
  if (child < 0) return ended;
  // Playing once the log says the menu's scene has started (every handler is in place before
  // the first scene loads). Polled until then, or until the program ends without getting there;
  // the deadline only bounds a program that hangs before its menu.
  int status = 0;
  bool exited = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!(ended.playing = ReadFile(data / "whirlix.log").find("MainMenu") != std::string::npos)) {
    if (waitpid(child, &status, WNOHANG) == child) {
      exited = true;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!exited) {
    kill(child, ended.playing ? signal : SIGKILL);
    waitpid(child, &status, 0);
  }
  if (WIFEXITED(status)) ended.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ended.signal = WTERMSIG(status);
  ended.errors = ReadFile(errFile);
  ended.log = ReadFile(data / "whirlix.log");
  return ended;
}

std::string ProgramBuildId(const fs::path& program) {
  std::string notes;
  if (FILE* pipe = popen(("env -u LD_PRELOAD readelf -n '" + program.string() + "'").c_str(), "r")) {
    char chunk[4096];
    while (std::size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) notes.append(chunk, got);
    pclose(pipe);
  }
  std::smatch match;
  return std::regex_search(notes, match, std::regex("Build ID: ([0-9a-f]+)")) ? match[1].str() : "";
}

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::string CheckCrashReport(const std::string& text, const std::string& buildId,
                             const std::string& startedAt, const std::string& endedAt) {
  const std::string heading =
      std::string("[crash] whirlix ") + engine::GameVersion + ": fatal signal " + std::to_string(SIGSEGV);
  const std::size_t at = text.find(heading);
  if (at == std::string::npos) return "no report heading \"" + heading + "\"";
  const std::string report = text.substr(at);
  if (report.find("backtrace:\n") == std::string::npos) return "no backtrace";
  if (report.find("whirlix(") == std::string::npos) return "no frame names the program";
  std::smatch match;
  if (!std::regex_search(report, match, std::regex("\n\\[crash\\] at (\\S+), build id (\\S+)\n")))
    return "no time and build id line";
  // ISO 8601 times in UTC sort as text: the crash happened while the test waited.
  if (match[1].str() < startedAt || match[1].str() > endedAt)
    return "the time " + match[1].str() + " is not between " + startedAt + " and " + endedAt;
  if (match[2].str() != buildId) return "build id " + match[2].str() + ", the program's is " + buildId;
  if (!std::regex_search(report, match, std::regex("\n\\[crash\\] symbols: addr2line (.*?)( 0x[0-9a-f]+)+\n")))
    return "no symbols line with the program's frames";
  return {};
}

namespace {

TEST(SignalsPlay, TheTerminalClosingSavesAndQuits) {
  TempDir scratch;
  Ended ended = SendWhilePlaying(WHIRLIX_BINARY, scratch.Path(), SIGHUP);
  ASSERT_TRUE(ended.playing) << ended.errors;
  EXPECT_EQ(ended.signal, 0);
  EXPECT_EQ(ended.exitCode, 0) << ended.errors;
  EXPECT_TRUE(fs::exists(scratch.Path() / "data" / "prefs.json")) << "the profile is saved";
}

TEST(SignalsPlay, ACrashLeavesAReportWhoseSymbolsLineNamesTheFunctions) {
  TempDir scratch;
  const std::string startedAt = UtcNow();
  Ended ended = SendWhilePlaying(WHIRLIX_BINARY, scratch.Path(), SIGSEGV);
  const std::string endedAt = UtcNow();
  ASSERT_TRUE(ended.playing) << ended.errors;
  EXPECT_EQ(ended.signal, SIGSEGV) << "the signal still ends the process";
  const std::string buildId = ProgramBuildId(WHIRLIX_BINARY);
  ASSERT_FALSE(buildId.empty());
  for (const std::string* where : {&ended.errors, &ended.log})
    EXPECT_EQ(CheckCrashReport(*where, buildId, startedAt, endedAt), "") << *where;

  // The program in the build keeps its debug information: the line as printed names it.
  std::smatch line;
  ASSERT_TRUE(std::regex_search(ended.errors, line, std::regex("\\[crash\\] symbols: (.*)\n")));
  WriteFile(scratch.Path() / "symbols.sh", line[1].str() + " > symbols.txt\n");
  ASSERT_EQ(std::system(("cd '" + scratch.Path().string() + "' && env -u LD_PRELOAD sh symbols.sh").c_str()), 0);
  const std::string names = ReadFile(scratch.Path() / "symbols.txt");
  EXPECT_NE(names.find("engine::"), std::string::npos) << names;
  EXPECT_NE(names.find(".cpp:"), std::string::npos) << names;
}

}  // namespace
}  // namespace whirlix::testing
