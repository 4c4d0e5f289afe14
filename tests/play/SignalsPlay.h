#pragma once
// Test support shared by the signal tests and the package's: playing a program until its menu,
// sending it a signal, and checking the crash report it leaves.

#include <filesystem>
#include <string>

namespace whirlix::testing {

struct Ended {
  bool playing = false;  // the menu had started when the signal was sent
  int exitCode = -1, signal = 0;
  std::string errors, log;
};

// Starts `program` headless for a long run with no WHIRLIX_ASSETS, waits until it plays, sends
// `signal` and waits for it to end. A program that never reaches its menu is killed.
Ended SendWhilePlaying(const std::filesystem::path& program, const std::filesystem::path& scratch,
                       int signal);
// The GNU build id readelf finds in `program`, in hex; empty when it has none.
std::string ProgramBuildId(const std::filesystem::path& program);
// "2027-01-04T10:17:53Z".
std::string UtcNow();
// Empty when `text` holds a SIGSEGV report of this version made between the two times, for
// the program of `buildId`, with a symbols line; otherwise what is wrong.
std::string CheckCrashReport(const std::string& text, const std::string& buildId,
                             const std::string& startedAt, const std::string& endedAt);

}  // namespace whirlix::testing
