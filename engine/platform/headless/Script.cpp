#include "engine/platform/headless/Script.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>

#include "engine/core/EditDistance.h"
#include "engine/storage/FileOps.h"

// Contents: the command words, reading one line word by word, the checks for each kind of
// argument, the parser, the file loader, the cursor.

namespace engine {
namespace {

struct ActionInfo {
  ScriptAction action;
  std::string_view name;
};

constexpr std::array<ActionInfo, 12> Actions = {{
    {ScriptAction::Tap, "tap"},
    {ScriptAction::Press, "press"},
    {ScriptAction::Move, "move"},
    {ScriptAction::Release, "release"},
    {ScriptAction::KeyDown, "keydown"},
    {ScriptAction::KeyUp, "keyup"},
    {ScriptAction::Text, "text"},
    {ScriptAction::Pause, "pause"},
    {ScriptAction::Resume, "resume"},
    {ScriptAction::Dump, "dump"},
    {ScriptAction::Screenshot, "screenshot"},
    {ScriptAction::Quit, "quit"},
}};

// The names of the keys that are more than a letter, as they are stored.
constexpr std::array<std::string_view, 10> NamedKeys = {"Left",  "Right", "Up",    "Down",
                                                        "Escape", "Return", "Space", "Tab",
                                                        "Shift", "Pause"};

// A tap also releases at FRAME + 1, which must still be a frame number.
constexpr long long MaxFrame = std::numeric_limits<long long>::max() - 1;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// The command the writer probably meant: one a couple of typos away, or the first that starts
// with what was written ("screen"). Empty when nothing is close.
std::string_view ClosestAction(std::string_view typed) {
  std::string_view closest;
  std::size_t closestDistance = 3;
  for (const ActionInfo& info : Actions) {
    std::size_t distance = EditDistance(typed, info.name, LetterCase::Ignored);
    if (distance < closestDistance) {
      closest = info.name;
      closestDistance = distance;
    }
  }
  if (!closest.empty() || typed.size() < 3) return closest;
  for (const ActionInfo& info : Actions)
    if (info.name.starts_with(typed)) return info.name;
  return {};
}

// Reads one line a word at a time. A word is a run of non-blank characters, or a "quoted"
// string with \" and \\ as the only escapes; '#' outside quotes ends the line.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : rest(line) {}

  // True when only blanks and a comment remain.
  bool AtEnd() {
    SkipBlanks();
    return rest.empty() || rest.front() == '#';
  }

  // The next word, its quotes removed and escapes resolved. On a bad quoted word, returns false
  // and sets `error`. Call only when !AtEnd().
  bool Next(std::string& word, std::string& error) {
    SkipBlanks();
    word.clear();
    if (rest.front() != '"') {
      std::size_t end = 0;
      while (end < rest.size() && !IsBlank(rest[end]) && rest[end] != '#') ++end;
      word = rest.substr(0, end);
      rest.remove_prefix(end);
      return true;
    }
    const std::string_view start = rest;
    rest.remove_prefix(1);
    while (true) {
      if (rest.empty()) {
        error = "unterminated quote: " + std::string(start) + " has no closing \"";
        return false;
      }
      char c = rest.front();
      rest.remove_prefix(1);
      if (c == '"') break;
      if (c == '\\') {
        if (rest.empty()) {
          error = "unterminated quote: " + std::string(start) + " ends in a lone \\";
          return false;
        }
        char escaped = rest.front();
        if (escaped != '"' && escaped != '\\') {
          error = "bad escape \\" + std::string(1, escaped) +
                  " in a quoted string; only \\\" and \\\\ are escapes";
          return false;
        }
        rest.remove_prefix(1);
        c = escaped;
      }
      word += c;
    }
    if (!rest.empty() && !IsBlank(rest.front()) && rest.front() != '#') {
      error = "a quoted string must be followed by a blank, got " +
              Quoted(start.substr(0, start.size() - rest.size() + 1));
      return false;
    }
    return true;
  }

  // The rest of the line before any comment, without surrounding blanks.
  std::string_view RestBeforeComment() {
    SkipBlanks();
    std::string_view text = rest.substr(0, rest.find('#'));
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    rest = {};
    return text;
  }

  bool StartsWithQuote() {
    SkipBlanks();
    return !rest.empty() && rest.front() == '"';
  }

 private:
  void SkipBlanks() {
    while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  }

  std::string_view rest;
};

// Answers what is wrong with the frame word, or an empty string.
std::string ReadFrame(std::string_view word, long long& frame) {
  const bool negative = word.starts_with('-');
  std::string_view digits = negative ? word.substr(1) : word;
  const bool allDigits = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
  if (!allDigits) {
    if (std::any_of(Actions.begin(), Actions.end(),
                    [&](const ActionInfo& info) { return info.name == word; }))
      return "missing frame: a line is FRAME COMMAND ARGS, but it starts with " + Quoted(word);
    return "frame " + Quoted(word) + " is not a whole number";
  }
  if (negative) return "frame " + Quoted(word) + " is negative; frames count from 0";
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), frame);
  if (ec != std::errc() || frame > MaxFrame)
    return "frame " + Quoted(word) + " is too large (at most " + std::to_string(MaxFrame) + ")";
  return {};
}

// Answers what is wrong with a coordinate word, or an empty string.
std::string ReadCoordinate(const std::string& name, std::string_view word, float& value) {
  const std::string what = name + " " + Quoted(word);
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec == std::errc::result_out_of_range) return what + " is not finite (too large or small)";
  if (ec != std::errc() || end != word.data() + word.size()) return what + " is not a number";
  if (!std::isfinite(value)) return what + " is not finite";
  return {};
}

// Stores a key as the command keeps it; answers what is wrong, or an empty string.
std::string ReadKey(std::string_view word, std::string& key) {
  for (std::string_view named : NamedKeys) {
    if (EqualIgnoringCase(word, named)) {
      key = named;
      return {};
    }
  }
  if (word.size() == 1 && Lower(word[0]) >= 'a' && Lower(word[0]) <= 'z') {
    key = std::string(1, Lower(word[0]));
    return {};
  }
  return "unknown key " + Quoted(word) +
         "; keys are Left, Right, Up, Down, Escape, Return, Space, Tab, Shift, Pause or a letter";
}

// Parses one line that is not blank or a comment; answers what is wrong, or an empty string.
std::string ParseLine(std::string_view line, ScriptCommand& command) {
  LineReader reader(line);
  std::string word, error;
  if (!reader.Next(word, error)) return error;
  if (error = ReadFrame(word, command.frame); !error.empty()) return error;

  if (reader.AtEnd()) return "missing command after frame " + word;
  if (!reader.Next(word, error)) return error;
  auto info = std::find_if(Actions.begin(), Actions.end(),
                           [&](const ActionInfo& candidate) { return candidate.name == word; });
  if (info == Actions.end()) {
    std::string message = "unknown command " + Quoted(word);
    if (std::string_view closest = ClosestAction(word); !closest.empty())
      message += " (did you mean " + std::string(closest) + "?)";
    return message;
  }
  command.action = info->action;
  const std::string name(info->name);

  // Takes the next argument into `value`, or says it is missing.
  auto nextArgument = [&](std::string_view what, std::string& value) -> bool {
    if (reader.AtEnd()) {
      error = name + ": missing " + std::string(what);
      return false;
    }
    return reader.Next(value, error);
  };
  // Nothing may follow the last argument but a comment.
  auto noMore = [&]() -> bool {
    if (reader.AtEnd()) return true;
    std::string extra;
    if (!reader.Next(extra, error)) return false;
    error = name + ": extra argument " + Quoted(extra);
    return false;
  };

  switch (command.action) {
    case ScriptAction::Tap:
    case ScriptAction::Dump:
    case ScriptAction::Screenshot: {
      const std::string_view what = command.action == ScriptAction::Tap ? "PATH" : "FILE";
      if (!nextArgument(what, command.argument)) return error;
      if (command.argument.empty()) return name + ": " + std::string(what) + " is empty";
      // The system would take the name as ending at the NUL: a file the script did not name.
      if (command.action != ScriptAction::Tap && command.argument.find('\0') != std::string::npos)
        return name + ": FILE holds a NUL byte";
      if (!noMore()) return error;
      return {};
    }
    case ScriptAction::Press:
    case ScriptAction::Move:
    case ScriptAction::Release: {
      std::string x, y;
      if (!nextArgument("X and Y", x)) return error;
      if (error = ReadCoordinate(name + ": X", x, command.x); !error.empty()) return error;
      if (!nextArgument("Y", y)) return error;
      if (error = ReadCoordinate(name + ": Y", y, command.y); !error.empty()) return error;
      if (!noMore()) return error;
      return {};
    }
    case ScriptAction::KeyDown:
    case ScriptAction::KeyUp: {
      std::string key;
      if (!nextArgument("KEY", key)) return error;
      if (error = ReadKey(key, command.argument); !error.empty()) return name + ": " + error;
      if (!noMore()) return error;
      return {};
    }
    case ScriptAction::Text: {
      if (reader.StartsWithQuote()) {
        if (!reader.Next(command.argument, error)) return error;
        if (!noMore()) return error;
        return {};
      }
      command.argument = reader.RestBeforeComment();
      if (command.argument.empty()) return name + ": missing STRING";
      return {};
    }
    case ScriptAction::Pause:
    case ScriptAction::Resume:
    case ScriptAction::Quit: {
      if (reader.AtEnd()) return {};
      std::string extra;
      if (!reader.Next(extra, error)) return error;
      return name + ": takes no arguments, got " + Quoted(extra);
    }
  }
  return {};
}

bool ByFrame(const ScriptCommand& a, const ScriptCommand& b) {
  return a.frame < b.frame;
}

}  // namespace

std::string_view ScriptActionName(ScriptAction action) {
  for (const ActionInfo& info : Actions)
    if (info.action == action) return info.name;
  return "?";
}

std::string ScriptError::Message(const std::string& file) const {
  if (line == 0) return file + ": " + reason;
  return file + ":" + std::to_string(line) + ": " + reason;
}

ParsedScript ParseScript(std::string_view text) {
  ParsedScript parsed;
  // Editors on Windows start UTF-8 files with a byte-order mark.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  int lineNumber = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++lineNumber;
    // Scripts written on Windows end their lines in CR LF.
    if (line.ends_with('\r')) line.remove_suffix(1);

    if (LineReader(line).AtEnd()) continue;
    ScriptCommand command;
    command.line = lineNumber;
    if (std::string reason = ParseLine(line, command); !reason.empty()) {
      parsed.commands.clear();
      parsed.error = ScriptError{lineNumber, std::move(reason)};
      return parsed;
    }
    parsed.commands.push_back(std::move(command));
  }
  std::stable_sort(parsed.commands.begin(), parsed.commands.end(), ByFrame);
  return parsed;
}

ParsedScript LoadScript(const std::filesystem::path& file, bool draws) {
  FileRead read = ReadRegularFile(file, MaxScriptBytes);
  if (!read.Ok()) {
    ParsedScript parsed;
    const bool systemError =
        read.status == FileRead::Status::Missing || read.status == FileRead::Status::Failed;
    parsed.error = ScriptError{
        0, "cannot read script: " +
               (systemError ? std::string(std::strerror(read.error)) : "it " + read.reason)};
    return parsed;
  }
  ParsedScript parsed = ParseScript(read.bytes);
  if (!parsed.Ok()) return parsed;
  if (!draws) {
    // As the command line's --screenshot: saying so now beats a missing file at exit. The
    // commands are in frame order; the first such line of the file is the one reported.
    int first = 0;
    for (const ScriptCommand& command : parsed.commands) {
      if (command.action == ScriptAction::Screenshot && (first == 0 || command.line < first))
        first = command.line;
    }
    if (first != 0) {
      ParsedScript refused;
      refused.error = ScriptError{
          first,
          "screenshot: needs rendering, which --headless skips; use --render-offscreen instead"};
      return refused;
    }
  }
  const std::filesystem::path folder = file.parent_path();
  for (ScriptCommand& command : parsed.commands) {
    if (command.action != ScriptAction::Dump && command.action != ScriptAction::Screenshot)
      continue;
    const std::filesystem::path target(command.argument);
    if (target.is_relative() && !folder.empty()) command.argument = (folder / target).string();
  }
  return parsed;
}

ScriptCursor::ScriptCursor(std::vector<ScriptCommand> commands) : commands(std::move(commands)) {
  if (!std::is_sorted(this->commands.begin(), this->commands.end(), ByFrame))
    std::stable_sort(this->commands.begin(), this->commands.end(), ByFrame);
}

std::span<const ScriptCommand> ScriptCursor::Due(long long frame) const {
  // std::equal_range rather than the ranges one: clang 14 (the fuzz build) cannot compile
  // libstdc++ 12's ranges::subrange.
  struct FrameOrder {
    bool operator()(const ScriptCommand& command, long long at) const { return command.frame < at; }
    bool operator()(long long at, const ScriptCommand& command) const { return at < command.frame; }
  };
  auto [first, last] = std::equal_range(commands.begin(), commands.end(), frame, FrameOrder{});
  // From a pointer and a count: the browser build's C++ library has no span of two iterators.
  return {commands.data() + (first - commands.begin()), static_cast<std::size_t>(last - first)};
}

std::optional<long long> ScriptCursor::LastFrame() const {
  if (commands.empty()) return std::nullopt;
  return commands.back().frame;
}

}  // namespace engine
