#pragma once
// Scripted input for headless and test runs (--script FILE); docs/command-line.md describes the
// language for people who write scripts.
//   ScriptCommand  one line of a script: at which frame, what, with which argument
//   ParseScript    text -> commands sorted by frame, or the first bad line and why
//   LoadScript     the same for a file
//   ScriptCursor   the commands due at each frame, for the frame loop to replay
//
// A line is `FRAME COMMAND ARGS`; '#' starts a comment that runs to the end of the line and blank
// lines are ignored. FRAME is a whole number from 0. Lines need not be in frame order: commands
// are sorted by frame, and those of one frame keep the order of the file.
//
//   tap PATH                 an object path as Find() takes it, e.g. /Ui/Menu/Play
//   press|move|release X Y   the pointer, in pixels from the top left; may be fractional
//   keydown|keyup KEY        Left, Right, Up, Down, Escape, Return, Space, Tab, Shift, Pause or a
//                            letter (any case; stored lower)
//   text STRING              typed into an open on-screen keyboard: the rest of the line
//   pause, resume, quit      no arguments
//   dump FILE, screenshot FILE
//
// STRING, PATH and FILE may be written "in double quotes", with \" and \\ as the only escapes;
// that is how to keep a '#', a space inside a PATH or FILE, or spaces at either end of a STRING.
// Unquoted, a STRING is the rest of the line before any comment, without surrounding blanks.
// A FILE may not hold a NUL byte. A UTF-8 byte-order mark at the very start is skipped.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class ScriptAction {
  Tap,
  Press,
  Move,
  Release,
  KeyDown,
  KeyUp,
  Text,
  Pause,
  Resume,
  Dump,
  Screenshot,
  Quit
};

// The word a script uses for the action: "tap", "keydown", "screenshot".
std::string_view ScriptActionName(ScriptAction action);

struct ScriptCommand {
  long long frame = 0;
  ScriptAction action = ScriptAction::Quit;
  // Tap: the object path. KeyDown/KeyUp: "Left", "Right", "Escape", "Return", or one letter
  // a-z in lower case. Text: the text to type. Dump/Screenshot: the file. Otherwise empty.
  std::string argument;
  float x = 0, y = 0;  // Press/Move/Release: pixels
  int line = 0;        // in the script, from 1, for messages

  bool operator==(const ScriptCommand&) const = default;
};

struct ScriptError {
  int line = 0;  // from 1; 0 when the file itself could not be read
  std::string reason;

  // "FILE:LINE: reason", or "FILE: reason" when the error has no line.
  std::string Message(const std::string& file) const;
};

struct ParsedScript {
  std::vector<ScriptCommand> commands;  // sorted by frame; empty when there is an error
  std::optional<ScriptError> error;     // the first bad line

  bool Ok() const { return !error.has_value(); }
};

ParsedScript ParseScript(std::string_view text);

// The longest script file LoadScript reads.
inline constexpr std::size_t MaxScriptBytes = 16 * 1024 * 1024;

// Reads and parses the file; a file that cannot be read is an error on line 0 with the reason
// the system gives ("cannot read script: No such file or directory"), as is anything but a
// regular file (a FIFO, /dev/zero) and a file longer than MaxScriptBytes. A relative FILE of
// dump and screenshot is made relative to the script's own folder, so a replayed script writes
// beside itself wherever it is started from. When the run draws nothing (`draws` false: a
// --headless run), a screenshot line is an error at its line, before the first frame.
ParsedScript LoadScript(const std::filesystem::path& file, bool draws = true);

// Hands the frame loop the commands of each frame. A tap's release at FRAME+1 is the loop's to
// schedule; the cursor answers the commands exactly as the script gives them.
class ScriptCursor {
 public:
  ScriptCursor() = default;
  // Sorts the commands by frame (stably) if they are not sorted already.
  explicit ScriptCursor(std::vector<ScriptCommand> commands);

  // The commands of that frame, in script order; empty when there are none. Any frame may be
  // asked for, in any order; the span stays valid as long as the cursor.
  std::span<const ScriptCommand> Due(long long frame) const;
  // The frame of the last command, if there is one.
  std::optional<long long> LastFrame() const;
  std::span<const ScriptCommand> Commands() const { return commands; }

 private:
  std::vector<ScriptCommand> commands;
};

}  // namespace engine
