#pragma once
// The engine's debug log: single plain lines, optionally tagged by subsystem ("[prefs] ...").
// The last lines are kept in memory for the state dump; once a data folder is known the lines
// also go to <data dir>/whirlix.log. Warnings and errors are echoed to standard error.
//
// One message is always one line: messages quote text from outside (a member name of a
// settings file, a script's path), so line breaks and other control characters in a message
// are written as escapes (EscapeLogText) and can neither forge a line nor steer a terminal.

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

  // Lines from now on are appended to this file as well. Only a regular file is used (opened
  // non-blocking, so a FIFO at the name cannot hang the game); failing to open it, or finding
  // something else there, is itself logged and the log stays in memory and on standard error.
  // Each line of the file starts with its UTC time to the millisecond (the lines kept in memory
  // and the state dump's do not, so that runs stay comparable). A file past MaxFileBytes is
  // kept as <file>.1 (replacing an older one) and a new one begun, at the open and during a
  // session alike.
  static void OpenFile(const std::filesystem::path& file);
  static constexpr long long MaxFileBytes = 1 << 20;
  static void CloseFile();

  // The most recent lines, oldest first (at most `count`).
  static std::vector<std::string> Recent(std::size_t count = 200);
  static void Clear();

  // Echo every line (not only warnings and errors) to standard error; off by default.
  static void SetEchoAll(bool echo);

  // Keeps this many lines in memory.
  static constexpr std::size_t Capacity = 1000;
};

// Joins a tag and a message the way the log shows them: "[tag] message", or the message alone,
// both escaped by EscapeLogText.
std::string FormatLogLine(std::string_view tag, std::string_view message);

// `text` with each control character written as an escape: \n, \r and \t, other C0 codes and
// DEL as \xNN, the C1 codes and the line and paragraph separators (U+2028, U+2029) as \uNNNN.
// Everything else (other UTF-8, a backslash) is kept as it is.
std::string EscapeLogText(std::string_view text);

}  // namespace engine
