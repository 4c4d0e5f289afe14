#pragma once
// The engine's debug log: single plain lines, optionally tagged by subsystem ("[prefs] ...").
// The last lines are kept in memory for the state dump; once a data folder is known the lines
// also go to <data dir>/whirlix.log. Warnings and errors are echoed to standard error.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

class Log {
 public:
  // A tag names the subsystem ("assets", "prefs"); an empty tag writes the message as it is,
  // which is how the game's own diagnostics read ("Achievements count 5").
  static void Info(std::string_view tag, std::string_view message);
  static void Warning(std::string_view tag, std::string_view message);
  static void Error(std::string_view tag, std::string_view message);
  static void Write(LogLevel level, std::string_view tag, std::string_view message);

  // Lines from now on are appended to this file as well. Failing to open it is itself logged.
  static void OpenFile(const std::filesystem::path& file);
  static void CloseFile();

  // The most recent lines, oldest first (at most `count`).
  static std::vector<std::string> Recent(std::size_t count = 200);
  static void Clear();

  // Echo every line (not only warnings and errors) to standard error; off by default.
  static void SetEchoAll(bool echo);

  // Keeps this many lines in memory.
  static constexpr std::size_t Capacity = 1000;
};

// Joins a tag and a message the way the log shows them: "[tag] message", or the message alone.
std::string FormatLogLine(std::string_view tag, std::string_view message);

}  // namespace engine
